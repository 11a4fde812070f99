/*
 * FTP actions on a time clock: uploading a firmware file and testing which transfer mode the
 * clock's server accepts. Both take their login from the clock's record once
 * settings::openWebCredentials has filled its web credentials, and both write what they do to the
 * audit log.
 */
#include "clock_service/clock_ftp.h"

#include "model/clock_record.h"
#include "platform/ftp/ftp_client.h"
#include "settings/clock_lines.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;

namespace {

// The clock is taken by value, so openWebCredentials fills the copy's user name and password and
// the caller's record is unchanged.
platform::ftp::FtpLogin clockLogin(state::AppContext& app, model::ClockRecord clock) {
    settings::openWebCredentials(app, clock);
    platform::ftp::FtpLogin login;
    login.host = clock.IPAddress;
    login.userName = clock.UserName;
    login.password = clock.Password;
    return login;
}

void writeAudit(state::AppContext& app, const QString& text) {
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace

bool blnFTPFirmware(state::AppContext& app, const model::ClockRecord& clock,
                    const QString& localPath, const QString& remoteName,
                    const std::function<void(int percent)>& percentDone) {
    writeAudit(app, u"begin blnFTPFirmware("_s + localPath + u")"_s);
    platform::ftp::FtpUploadRequest request;
    // Only the login part of the request is assigned through the base reference; the upload fields
    // are set below.
    static_cast<platform::ftp::FtpLogin&>(request) = clockLogin(app, clock);
    request.folder = u"/"_s;
    request.localPath = localPath;
    request.remoteName = remoteName;
    request.percentDone = percentDone;
    const platform::ftp::FtpUploadResult result = platform::ftp::ftpUploadFile(request);
    // The clear-text login notice is audited even when the upload fails.
    if (result.loginInClear)
        writeAudit(app, platform::ftp::FtpLoginInClearText);
    // A failed upload returns before the session log is written.
    if (!result.uploaded)
        return false;
    writeAudit(app, u"FTP session log \r\n"_s + result.sessionLog);
    return true;
}

QString funcTestFTP(state::AppContext& app, const model::ClockRecord& clock) {
    writeAudit(app, u"begin funcTestFTP("_s + clock.IPAddress + u")"_s);
    const QString report = platform::ftp::ftpTestModes(clockLogin(app, clock));
    writeAudit(app, u"FTP test: \r\n"_s + report);
    return report;
}

} // namespace kl::clock_service
