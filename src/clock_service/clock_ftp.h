#pragma once

#include <functional>

#include <QString>

namespace kl::state {
struct AppContext;
}
namespace kl::model {
struct ClockRecord;
}

namespace kl::clock_service {

// The file name of the firmware image on a clock and in the program folder.
inline const QString FirmwareFileName = QStringLiteral("application.bin");

// Puts `localPath` on the clock's FTP server (its IPAddress, port 21, its web UserName and
// Password, folder "/") as `remoteName`, replacing any file of that name. `percentDone` hears
// the per-cent sent as it changes. True only when the upload finished; the session log, the
// password masked, then goes to the audit log.
bool blnFTPFirmware(state::AppContext& app, const model::ClockRecord& clock,
                    const QString& localPath, const QString& remoteName,
                    const std::function<void(int percent)>& percentDone);

// Tries the clock's FTP server in passive and in active mode and returns the report, which
// also goes to the audit log: which mode the clock accepts.
QString funcTestFTP(state::AppContext& app, const model::ClockRecord& clock);

} // namespace kl::clock_service
