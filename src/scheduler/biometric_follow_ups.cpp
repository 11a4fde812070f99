/*
 * Serves the biometric requests that one clock's poll reported, by running further commands on
 * that clock and others through the repeat-run port. subRunBiometricFollowUps checks the clock
 * index, then builds a FollowUps bound to the clock and runs step A (upload the stored templates
 * the clock asked for) and then step B (download a new registration's templates and spread them).
 * Every command goes through run(), and the methods read the template count and availability from
 * the shared run state after running a command and set the template index before one, so each
 * command relies on the fields the previous steps left.
 */
#include "scheduler/biometric_follow_ups.h"

#include "scheduler/repeat_run_port.h"
#include "settings/template_files.h"
#include "state/app_context.h"

using namespace Qt::StringLiterals;

namespace kl::scheduler {

namespace {

namespace Command = model::Command;

// Values of the NewBioImageAction setting read as an integer; any other value leaves the other
// clocks untouched.
enum NewImageAction { DeleteFromOthers = 0, UploadToOthers = 1 };

class FollowUps {
public:
    FollowUps(state::AppContext& app, RepeatRunPort& port, RepeatKind kind, qint16 clockIndex)
        : m_app(app), m_run(app.run), m_port(port), m_kind(kind), m_clock(clockIndex) {}

    void serveTemplateRequest() {
        // When templates were sent, only a periodic run follows with TemplateNotValid; when none
        // are stored, every kind sends TemplateNotAvailable.
        if (sendStoredTemplates(m_clock)) {
            if (m_kind == RepeatKind::Periodic)
                run(m_clock, Command::TemplateNotValid);
        } else {
            run(m_clock, Command::TemplateNotAvailable);
        }
    }

    void serveNewRegistration() {
        // Cleared first, so a TemplateInformation that reports nothing leaves a count of zero
        // rather than a stale one.
        m_run.TemplateCount = 0;
        run(m_clock, Command::TemplateInformation);
        // Only 1 means templates are there to fetch; otherwise nothing is downloaded or spread.
        if (m_run.TemplateAvailable != 1) {
            if (m_kind == RepeatKind::Periodic)
                run(m_clock, Command::TemplateNotValid);
            return;
        }
        // Read once, so the loop's bound does not follow later changes to TemplateCount.
        const qint16 count = m_run.TemplateCount;
        for (qint16 index = 0; index < count; ++index) {
            // The command gets only the clock and the code, so the template to fetch is chosen
            // through TemplateIndex in the run state.
            m_run.TemplateIndex = index;
            run(m_clock, Command::DownloadTemplates);
        }
        spreadToOtherClocks();
        // A non-periodic run sends TemplateNotValid only after the spread.
        if (m_kind != RepeatKind::Periodic)
            run(m_clock, Command::TemplateNotValid);
    }

private:
    // Sends the user's stored templates to `clockIndex`; false when BioImages holds none.
    bool sendStoredTemplates(qint16 clockIndex) {
        // Filled by the check with the number of stored templates for TemplateUserId.
        qint16 count = 0;
        if (!settings::blnCheckSelectedEmployeeImages(m_app, m_run.TemplateUserId, count))
            return false;
        m_run.TemplateCount = count;
        for (qint16 index = 0; index < count; ++index) {
            m_run.TemplateIndex = index;
            m_run.TemplateAvailable = 0;
            run(clockIndex, Command::UploadTemplate);
        }
        return true;
    }

    void spreadToOtherClocks() {
        bool isNumber = false;
        // An empty or non-numeric setting fails toInt and ends the spread.
        const int action = m_app.settings.NewBioImageAction.trimmed().toInt(&isNumber);
        if (!isNumber || (action != DeleteFromOthers && action != UploadToOthers))
            return;
        // A continuous run spreads only to clocks of this clock's device family; a periodic run
        // spreads to any family.
        const model::DeviceFamily family = m_app.ClockTable[size_t(m_clock)].DeviceFamily;
        for (qint16 other = 0; other < qint16(m_app.ClockTable.size()); ++other) {
            const model::ClockRecord& clock = m_app.ClockTable[size_t(other)];
            // Skips the source clock, disabled clocks and any whose ConnectionType is neither N
            // nor D (case ignored).
            if (other == m_clock || !clock.Enabled || !onNetwork(clock))
                continue;
            if (m_kind == RepeatKind::Continuous && clock.DeviceFamily != family)
                continue;
            if (action == DeleteFromOthers) {
                // Cleared before asking, so a clock whose reply leaves the field untouched is not
                // taken to hold the template.
                m_run.TemplateAvailable = 0;
                run(other, Command::RequestTemplateAvailable);
                if (m_run.TemplateAvailable == 1)
                    run(other, Command::DeleteTemplate);
            } else {
                // Whether templates were stored is not checked here: with none, the other clock is
                // simply sent nothing.
                sendStoredTemplates(other);
            }
        }
    }

    static bool onNetwork(const model::ClockRecord& clock) {
        return clock.ConnectionType.compare(u"N"_s, Qt::CaseInsensitive) == 0 ||
               clock.ConnectionType.compare(u"D"_s, Qt::CaseInsensitive) == 0;
    }

    void run(qint16 clockIndex, model::CommandCode command) {
        // Every follow-up command goes to the clock list with employee index 0.
        m_port.subNewStartCommsToClkOnList(clockIndex, command, 0);
    }

    state::AppContext& m_app;
    model::CommsRunState& m_run;
    RepeatRunPort& m_port;
    RepeatKind m_kind;
    qint16 m_clock;
};

} // namespace

void subRunBiometricFollowUps(state::AppContext& app, RepeatRunPort& port, RepeatKind kind,
                              qint16 clockIndex, const model::ClockFindings& polled) {
    // A clock index that model::isClockIndex rejects runs nothing.
    if (!model::isClockIndex(app.ClockTable, clockIndex))
        return;
    FollowUps followUps(app, port, kind, clockIndex);
    // An unset finding counts as false. Step A runs before step B, both may run for one poll, and
    // step B also needs PollGetImagesEnabled.
    if (polled.templateRequired.value_or(false))
        followUps.serveTemplateRequest();
    if (polled.justRegistered.value_or(false) && app.settings.PollGetImagesEnabled)
        followUps.serveNewRegistration();
}

} // namespace kl::scheduler
