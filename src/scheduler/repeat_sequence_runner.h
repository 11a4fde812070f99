#pragma once

#include <optional>

#include <QList>

#include "scheduler/repeat_kind.h"
#include "scheduler/repeat_run_port.h"
#include "scheduler/repeat_sequences.h"
#include "scheduler/upload_triggers.h"

namespace kl::state {
struct AppContext;
}

namespace kl::scheduler {

class AlarmNotification;

// The elements of a repeat list ("0,7,13"): blanks around a number do not matter, an empty
// list has none; nothing when an element is not a command number.
std::optional<QList<model::CommandCode>> repeatListCommands(const QString& list);

// The three repeat sequences: each walks its command list over every clock in table order,
// serves the biometric follow-ups of each clock's poll, and at its end mails the errors the
// run collected. A hold (Settings, Exit, the re-sync pause) ends the walk at the next clock
// or element, and so does STOP; the end steps still run.
//
// An upload file the schedule sends only when it changed goes to each clock that has not taken
// it since it changed (a file for the cloud account goes once, offered clock by clock until one
// takes it), and so do the templates to the legacy clocks: a clock that missed a change (silent,
// disabled, added later) is offered it on a later run once it is enabled, and only that clock.
// What each clock took is kept across starts. A file that could not be sent to a clock at all
// is said once, and offered to it again once the file changes.
class RepeatSequenceRunner final : public RepeatSequences {
public:
    RepeatSequenceRunner(state::AppContext& app, RepeatRunPort& port, AlarmNotification& alarm);

    void subRunContinuousSequence() override;
    void subRunPeriodicSequence() override;
    void subRunDailySequence() override;

private:
    struct UploadRow;

    void runSequence(RepeatKind kind);
    void startRun(const QString& list);
    // Walks the clocks; false when the list could not be read (reported).
    bool walkClocks(qint32 total, bool& reachedEveryClock);
    void serveClock(qint16 clockIndex, const QList<model::CommandCode>& commands);
    bool halted() const;
    void runElement(qint16 clockIndex, model::CommandCode command);
    model::CommandOutcome runOnClock(qint16 clockIndex, model::CommandCode command);
    void uploadIfChanged(qint16 clockIndex, const UploadRow& row);
    void keepGiven(const UploadFileCheck& check);
    void distributeTemplates(qint16 clockIndex);
    void endRun();
    void restoreButtons();
    std::optional<UploadRow> uploadRowOf(model::CommandCode command) const;
    const QString& listOf(RepeatKind kind) const;

    state::AppContext& m_app;
    RepeatRunPort& m_port;
    AlarmNotification& m_alarm;
    GivenStore m_given;
    UploadFileTriggers m_triggers{m_given};

    // The unreadable clock lines the alarm list said last.
    QStringList m_saidUnreadableClockLines;

    // The run under way.
    RepeatKind m_kind = RepeatKind::Periodic;
    // What the clock being served said in its poll; nothing before it polled.
    struct PollAnswer {
        // Whether it holds clockings; nothing where its family's poll cannot say.
        std::optional<bool> clockingsHeld;
        // What the poll found, as the clock's later commands left it: an archive that fetched
        // the new registration says it is no longer waiting.
        model::ClockFindings learned;
    };
    std::optional<PollAnswer> m_polled;
    // The templates the run distributes, once it met a clock to give them to.
    std::optional<QString> m_templatesStamp;
};

} // namespace kl::scheduler
