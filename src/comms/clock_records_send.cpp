#include "comms/clock_records_send.h"

#include <algorithm>
#include <cstdlib>

#include "base/clock_message.h"
#include "base/dashboard_message_box.h"
#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "comms/clock_dispatch.h"
#include "comms/command_state.h"
#include "comms/dashboard_progress.h"
#include "comms/dashboard_selection.h"
#include "comms/link_program_views.h"
#include "legacy/commands/record_matching.h"
#include "legacy/commands/upload_file_handlers.h"
#include "legacy/link/link_services.h"
#include "legacy/link/result_lines.h"
#include "model/device_family.h"
#include "settings/command_names.h"
#include "state/app_context.h"

namespace kl::comms {

namespace {

using namespace Qt::StringLiterals;
using namespace legacy::commands;
namespace Command = model::Command;

const QString ProcedureName = u"blnFindNextClockRecsAndSend"_s;
const QString BoxTitle = u"ERROR - blnFindNextClockRecsAndSend"_s;
const QString FailedText = u"FAILED!"_s;
const QString NotReachedText = u"Not sent: the upload ended at an earlier clock"_s;

QString nothingToSendText(model::CommandCode command) {
    return u"Nothing to send: %1 holds no lines for this clock and none for all clocks"_s.arg(
        uploadFileName(command));
}

// A stored site or clock number written with four digits ("1" gives "0001"); a text that is
// not a number stays as it is, and so never matches a line's address.
QString fourDigits(const QString& number) {
    bool valid = false;
    const qint32 value = base::lngStrToLong(number, valid);
    if (!valid)
        return number;
    const QString digits = QString::number(std::abs(qint64(value))).rightJustified(4, u'0');
    return value < 0 ? u'-' + digits : digits;
}

// The clock as the result lines of this pass name it: its numbers without leading zeros
// ("0001" and "0002" give "1.2"), or the texts as they are when the site is not a number.
bool shortAddress(const QString& siteText, const QString& clockText, QString& address,
                  QString& failure) {
    bool siteValid = false;
    const qint32 site = base::lngStrToLong(siteText, siteValid);
    if (!siteValid) {
        address = siteText + u'.' + clockText;
        return true;
    }
    bool clockValid = false;
    const qint32 clock = base::lngStrToLong(clockText, clockValid);
    if (!clockValid) {
        failure = u"Type mismatch: the clock number \"%1\" is not a number"_s.arg(clockText);
        return false;
    }
    address = QString::number(site) + u'.' + QString::number(clock);
    return true;
}

// True when every line of the table is meant for all clocks.
bool onlyAllClocksLines(const FileDetailsTable& table) {
    for (const model::FileDetailsRecord& record : table) {
        if (!record.Key.isEmpty() && !record.Key.startsWith(u"****"_s))
            return false;
    }
    return true;
}

} // namespace

// What one pass over the clock table keeps from clock to clock.
struct ClockRecordsSender::Pass {
    model::CommandCode command = Command::Poll;
    std::optional<qint16> onlyClock;
    bool allClocks = false;
    qint32 total = 1;
    qint32 number = 0;
    qint64 upper = 0;
    bool allClocksFile = false;
    QString allClocksData;
    std::optional<ClockKeyIndex> keys;
    // What the pass came to so far: the clocks passed over until one is sent its lines, then
    // the first that still owes them, else the last one's.
    model::CommandOutcome outcome = model::CommandOutcome::passedOverClock();
};

ClockRecordsSender::ClockRecordsSender(state::AppContext& app, const DashboardSelection& selection,
                                       DashboardProgress& progress, ClockDispatch& dispatch,
                                       legacy::link::LinkServices& resultFiles)
    : m_app(app), m_selection(selection), m_progress(progress), m_dispatch(dispatch),
      m_resultFiles(resultFiles) {}

model::CommandOutcome
ClockRecordsSender::blnFindNextClockRecsAndSend(model::CommandCode command,
                                                std::optional<qint16> onlyClock) {
    Pass pass;
    pass.command = command;
    pass.onlyClock = onlyClock;
    pass.allClocks = !onlyClock && m_selection.allClocks();
    if (pass.allClocks)
        pass.total = qint32(std::count_if(m_app.ClockTable.cbegin(), m_app.ClockTable.cend(),
                                          [](const auto& clock) { return clock.Enabled; }));
    pass.upper = qint64(m_app.FileDetailsTable.size()) - 1;
    if (pass.upper <= 0) {
        sayToClocksFrom(pass, 0, nothingToSendText(command), false);
        return pass.outcome;
    }

    bool found = false;
    qint64 index = -1;
    if (!blnSearchWildCards(m_app.reporter, m_app.FileDetailsTable, 0, pass.upper,
                            FirstAllClocksKey, found, index, pass.allClocksData))
        base::MsgBox(m_app.flags, u"Wild card Search of command failed.  Please check file"_s,
                     platform::MsgBoxStyle::Critical, BoxTitle);
    pass.allClocksFile = onlyAllClocksLines(m_app.FileDetailsTable);
    pass.keys.emplace(m_app.FileDetailsTable);

    for (qint16 clockIndex = 0; clockIndex < qint32(m_app.ClockTable.size()); ++clockIndex) {
        bool chosen = false;
        if (!chooseClock(pass, clockIndex, chosen))
            return model::CommandOutcome::failedRun();
        const bool enabled = m_app.ClockTable[size_t(clockIndex)].Enabled;
        if (pass.allClocks) {
            if (enabled)
                ++pass.number;
            m_progress.subUpdateProgress(QString(), clockIndex, pass.number, pass.total);
        } else {
            m_progress.subUpdateProgress(QString(), 1, pass.number, pass.total);
        }
        if (!enabled || !chosen)
            continue;

        const model::ClockRecord& clock = m_app.ClockTable[size_t(clockIndex)];
        const QString siteText = fourDigits(clock.SiteNumber);
        const QString clockText = fourDigits(clock.ClockNumber);
        bool hasLines = false;
        if (!gatherPayload(pass, clockIndex, siteText, clockText, hasLines))
            return model::CommandOutcome::failedRun();
        if (!hasLines) {
            m_dispatch.sayPassedOver(clockIndex, nothingToSendText(command));
        } else if (!sendToClock(pass, clockIndex))
            return model::CommandOutcome::failedRun();
        if (!m_app.flags.CommsBusy) {
            sayToClocksFrom(pass, clockIndex + 1, NotReachedText, true);
            break;
        }
    }
    m_progress.subUpdateProgress(runDoneText(m_app.run), 1, pass.number, pass.total);
    return pass.outcome;
}

bool ClockRecordsSender::chooseClock(const Pass& pass, qint16 clockIndex, bool& chosen) {
    if (pass.onlyClock) {
        chosen = clockIndex == *pass.onlyClock;
        return true;
    }
    QString failure;
    if (m_selection.isChosen(clockIndex, chosen, failure))
        return true;
    return fail(base::ErrorNumber::SubscriptOutOfRange, failure);
}

// Fills CurrentPayload and ClockLabel for the clock: its own lines and the all-clocks lines.
// `hasLines` is false for a clock that no line of the file is meant for.
bool ClockRecordsSender::gatherPayload(const Pass& pass, qint16 clockIndex, const QString& siteText,
                                       const QString& clockText, bool& hasLines) {
    model::CommsRunState& run = m_app.run;
    hasLines = true;
    if (pass.allClocksFile) {
        run.CurrentPayload = pass.allClocksData;
    } else if (!blnSearchSpecificCards(m_app.reporter, m_app.FileDetailsTable, *pass.keys, 0,
                                       pass.upper, siteText + u'.' + clockText,
                                       run.CurrentPayload)) {
        hasLines = false;
        return true;
    }
    QString failure;
    if (!shortAddress(siteText, clockText, run.ClockLabel, failure))
        return fail(base::ErrorNumber::TypeMismatch, failure);
    if (m_app.flags.UnattendedMode && pass.allClocksFile)
        writeClockResultLine(linkClockTable(m_app), m_resultFiles, clockIndex,
                             run.CommandLineCommandName);
    return true;
}

// The families that build their own requests from the upload file are sent the command as the
// dispatch sends it; the clocks of every other family get the gathered lines as the payload of
// the command, through the legacy family's branch.
bool ClockRecordsSender::sendToClock(Pass& pass, qint16 clockIndex) {
    const model::DeviceFamily family = m_app.ClockTable[size_t(clockIndex)].DeviceFamily;
    if (deviceFamilyFacts(family).buildsOwnUploadRequests) {
        keepClockOutcome(pass, m_dispatch.runOnClock(clockIndex, pass.command));
        // Their request builders load the upload file again, in file order; the clocks after
        // them take their lines from that table.
        pass.keys.emplace(m_app.FileDetailsTable);
        return true;
    }
    // A clock whose address cannot be one is sent nothing, which ends its exchange as a failure
    // said on its lines; no box asks to check the file.
    const QString unusable = m_dispatch.unusableAddress(clockIndex);
    model::CommandOutcome outcome = notSentOutcome(unusable);
    if (unusable.isEmpty()) {
        outcome = m_dispatch.sendToBranch(model::DeviceFamily::Legacy, clockIndex, pass.command,
                                          commandInputs(m_app.run));
        if (!outcome.ranToEnd)
            return false;
    }
    const bool sent = !outcome.brokenOff;
    keepClockOutcome(pass, outcome);
    // The clock's answer ended the run: no clock after it is sent the lines.
    if (outcome.endsRun)
        m_app.flags.CommsBusy = false;
    if (sent && outcome.skipped) {
        m_dispatch.sayPassedOver(clockIndex, skippedText(family, pass.command));
        return true;
    }
    if (!sent || !outcome.carriedOut) {
        m_dispatch.noteNotCarriedOut(clockIndex, outcome.reason, outcome.answered);
        // A clock that fell silent during its upload says so in the run log too.
        if (m_app.flags.UnattendedMode)
            legacy::link::writeNotCarriedOutReason(linkClockTable(m_app), m_resultFiles, clockIndex,
                                                   settings::strGetCommmandName(pass.command),
                                                   outcome.reason, outcome.answered);
    }
    if (sent) {
        // A clock that refused its lines was reached but is no success.
        if (m_app.flags.UnattendedMode)
            writeClockResultLine(linkClockTable(m_app), m_resultFiles, clockIndex,
                                 outcome.carriedOut ? u"Success"_s : FailedText);
        return true;
    }
    if (m_app.flags.UnattendedMode)
        writeClockResultLine(linkClockTable(m_app), m_resultFiles, clockIndex, FailedText);
    // A file of clock-addressed lines keeps quiet about a failed send in repeat mode; a file of
    // all-clocks lines tells the user even then, when someone waits for the run.
    if (pass.allClocksFile || (!m_app.flags.UnattendedMode && !m_app.settings.RepeatEnabled))
        base::MsgBox(m_app.flags, u"Send of command failed.  Please check file"_s,
                     platform::MsgBoxStyle::Critical, BoxTitle);
    return true;
}

// Says `reason` for every enabled and chosen clock from `firstIndex` on; `failed` counts each
// among the clocks that did not carry the command out and adds the failure line after it.
void ClockRecordsSender::sayToClocksFrom(const Pass& pass, qint16 firstIndex, const QString& reason,
                                         bool failed) {
    for (qint16 clockIndex = firstIndex; clockIndex < qint32(m_app.ClockTable.size());
         ++clockIndex) {
        bool chosen = false;
        QString failure;
        if (pass.onlyClock)
            chosen = clockIndex == *pass.onlyClock;
        else if (!m_selection.isChosen(clockIndex, chosen, failure))
            chosen = false;
        if (!chosen || !m_app.ClockTable[size_t(clockIndex)].Enabled)
            continue;
        m_dispatch.sayPassedOver(clockIndex, reason);
        if (!failed)
            continue;
        m_dispatch.noteNotCarriedOut(clockIndex, reason);
        if (m_app.flags.UnattendedMode)
            writeClockResultLine(linkClockTable(m_app), m_resultFiles, clockIndex, FailedText);
    }
}

bool ClockRecordsSender::fail(qint64 number, const QString& description) {
    m_app.reporter.subReportError(false, u"frmComms"_s, ProcedureName + u"()"_s, QString(), number,
                                  description);
    return false;
}

// A clock that did not carry its lines out leaves the whole pass failed, whatever the clocks
// after it came to. A failure reported for one clock fails the pass but does not end it.
void ClockRecordsSender::keepClockOutcome(Pass& pass, const model::CommandOutcome& clock) {
    if (!pass.outcome.owesNothing())
        return;
    pass.outcome = clock;
    pass.outcome.ranToEnd = true;
}

} // namespace kl::comms
