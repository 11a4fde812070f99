#include "clock_service/clock_ftp.h"

#include "model/clock_record.h"
#include "platform/ftp/ftp_client.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;

namespace {

platform::FtpLogin clockLogin(const settings::ClockRecord& clock) {
    platform::FtpLogin login;
    login.host = clock.IPAddress;
    login.userName = clock.UserName;
    login.password = clock.Password;
    return login;
}

void writeAudit(app::AppContext& app, const QString& text) {
    app.log.subWriteLog(app::GeneralLogsFolder, app::AuditPrefix, text);
}

} // namespace

bool blnFTPFirmware(app::AppContext& app, const settings::ClockRecord& clock,
                    const QString& localPath, const QString& remoteName,
                    const std::function<void(int percent)>& percentDone) {
    writeAudit(app, u"begin blnFTPFirmware("_s + localPath + u")"_s);
    platform::FtpUploadRequest request;
    static_cast<platform::FtpLogin&>(request) = clockLogin(clock);
    request.folder = u"/"_s;
    request.localPath = localPath;
    request.remoteName = remoteName;
    request.percentDone = percentDone;
    const platform::FtpUploadResult result = platform::ftpUploadFile(request);
    if (result.loginInClear)
        writeAudit(app, platform::FtpLoginInClearText);
    if (!result.uploaded)
        return false;
    writeAudit(app, u"FTP session log \r\n"_s + result.sessionLog);
    return true;
}

QString funcTestFTP(app::AppContext& app, const settings::ClockRecord& clock) {
    writeAudit(app, u"begin funcTestFTP("_s + clock.IPAddress + u")"_s);
    const QString report = platform::ftpTestModes(clockLogin(clock));
    writeAudit(app, u"FTP test: \r\n"_s + report);
    return report;
}

} // namespace kl::clock_service
