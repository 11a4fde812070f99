#pragma once

#include <optional>

#include <QString>

#include "model/command_code.h"
#include "model/command_outcome.h"

namespace kl::state {
struct AppContext;
}
namespace kl::legacy::link {
class LinkServices;
} // namespace kl::legacy::link

namespace kl::comms {

class ClockDispatch;
class DashboardProgress;
struct DashboardSelection;

using model::CommandCode;

// Sends an upload command whose lines come from the sorted and numbered upload-file table
// (app.FileDetailsTable): each clock gets the lines meant for every clock and then its own.
class ClockRecordsSender {
public:
    ClockRecordsSender(state::AppContext& app, const DashboardSelection& selection,
                       DashboardProgress& progress, ClockDispatch& dispatch,
                       legacy::link::LinkServices& resultFiles);
    ClockRecordsSender(const ClockRecordsSender&) = delete;
    ClockRecordsSender& operator=(const ClockRecordsSender&) = delete;

    // Goes through the clock table and sends `command` to every enabled clock that is chosen
    // and has lines: the clocks chosen in the dashboard's selector, or only `onlyClock` when
    // given. The clocks of families that build their own upload requests go through the
    // per-clock dispatch; every other clock gets its lines as the payload of the command, sent
    // through the legacy family's branch in a session of its own. Ends early when CommsBusy is
    // cleared (a refused upload, STOP). Returns what the pass came to: the first clock sent its
    // lines that still owes them, else the last one's; the clocks passed over when no clock was
    // sent any (a file without lines sends nothing at once). It does not run to its end after a
    // failure it has reported; a file that cannot be sent to a clock is said on the clock's line,
    // with a box where someone waits for the run, and the run goes on to the other clocks. In
    // unattended mode every chosen enabled clock gets its result lines: those it sends to, a
    // clock no line is meant for ("Nothing to send"), one whose family does not take the
    // command ("Skipped") and, after the pass ended early, each clock not reached ("FAILED!").
    model::CommandOutcome blnFindNextClockRecsAndSend(model::CommandCode command,
                                                      std::optional<qint16> onlyClock = {});

private:
    struct Pass;

    bool chooseClock(const Pass& pass, qint16 clockIndex, bool& chosen);
    bool gatherPayload(const Pass& pass, qint16 clockIndex, const QString& siteText,
                       const QString& clockText, bool& hasLines);
    bool sendToClock(Pass& pass, qint16 clockIndex);
    void keepClockOutcome(Pass& pass, const model::CommandOutcome& clock);
    void sayToClocksFrom(const Pass& pass, qint16 firstIndex, const QString& reason, bool failed);
    bool fail(qint64 number, const QString& description);

    state::AppContext& m_app;
    const DashboardSelection& m_selection;
    DashboardProgress& m_progress;
    ClockDispatch& m_dispatch;
    legacy::link::LinkServices& m_resultFiles;
};

} // namespace kl::comms
