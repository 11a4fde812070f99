/*
 * Runs three maintenance commands on a clock: two JSON posts to its REST interface, judged by
 * postCommand on the reply's status through tookByStatus, and an FTP delete of logo.bmp. Each
 * command leaves its reason or outcome in call.resultText and returns whether the clock carried it
 * out.
 */
#include "devices/r7/r7_maintenance.h"

#include "base/log_writer.h"
#include "base/run_log_feed.h"
#include "command_run/run_session.h"
#include "devices/r7/r7_json.h"
#include "model/clock_record.h"
#include "platform/event_pump.h"
#include "platform/ftp/ftp_client.h"
#include "platform/json/json_document.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

// A JSON post on the REST interface that succeeds by the clock's status (tookByStatus).
bool postCommand(R7Call& call, const QString& procedure, const QString& path,
                 const QByteArray& body) {
    const R7Reply reply = r7Rest(call, "POST", path, body, true);
    // With no answer, the failure is logged under the procedure and the result text says why. Once
    // the clock has answered, tookByStatus writes its own reason on failure.
    if (!reply.answered) {
        logR7Failure(call.services.log, procedure, reply);
        call.resultText = noAnswerText(reply);
        return false;
    }
    return tookByStatus(reply, call.resultText);
}

} // namespace

bool blnR7RemoveAdmin(R7Call& call) {
    platform::json::JsonWriter body;
    body.setText(u"Method"_s, u"DemoteAll"_s);
    return postCommand(call, u"blnR7RemoveAdmin"_s, u"/API/Demote"_s, body.compactText());
}

bool blnR7RebootDevice(R7Call& call) {
    // The fixed text is set only after success; a failed post keeps the reason postCommand gave.
    if (!postCommand(call, u"blnR7RebootDevice"_s, u"/API/Reset"_s, "{}"))
        return false;
    call.resultText = u"Soft reset in progress"_s;
    return true;
}

bool blnR7DeleteLogo(R7Call& call) {
    platform::pumpEvents();
    platform::ftp::FtpDeleteRequest request;
    request.host = call.session.clock.IPAddress;
    request.userName = call.login.userName;
    request.password = call.login.password;
    request.folder = u"/"_s;
    request.fileName = u"logo.bmp"_s;
    const platform::ftp::FtpDeleteResult result = platform::ftp::ftpDeleteFile(request);
    using Stage = platform::ftp::FtpDeleteResult::Stage;
    // A login or folder-change failure carries the FTP error as it came and leaves call.answered
    // untouched.
    if (result.stage == Stage::Login || result.stage == Stage::ChangeFolder) {
        call.resultText = result.error;
    } else if (result.stage == Stage::Delete) {
        // The clock answered but kept the file.
        call.answered = true;
        call.resultText = u"logo.bmp not deleted: absent or not allowed"_s;
    }
    // The clear-text login notice goes to the audit log and the error feed. It is also added after
    // any failure text with "; ", so neither message hides the other.
    if (result.loginInClear) {
        call.services.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                      platform::ftp::FtpLoginInClearText);
        base::RunLogFeed::feed(call.services.errors, platform::ftp::FtpLoginInClearText);
        call.resultText = call.resultText.isEmpty()
                              ? platform::ftp::FtpLoginInClearText
                              : call.resultText + u"; "_s + platform::ftp::FtpLoginInClearText;
    }
    // Only the Done stage is success; the clear-text notice does not change the outcome.
    return result.stage == Stage::Done;
}

} // namespace kl::devices::r7
