#include "legacy/link/result_lines.h"

#include <QLocale>

#include "legacy/link/link_services.h"
#include "platform/clock.h"
#include "settings/clock_names.h"
#include "state/app_context.h"

namespace kl::comms {

void writeClockResultLine(app::AppContext& app, legacy::link::LinkServices& services,
                          qint32 clockIndex, const QString& message) {
    const QDateTime now = platform::Clock::now();
    const QLocale c = QLocale::c();
    const QString name = clockIndex >= 0 && clockIndex < qint32(app.ClockTable.size())
                             ? app.ClockTable[size_t(clockIndex)].ClockName
                             : QString();
    services.subWriteResultCsvLine(c.toString(now.date(), QStringLiteral("ddMMyyyy")),
                                   c.toString(now.time(), QStringLiteral("HH:mm:ss")),
                                   settings::getClockNetworkID(app, clockIndex), name,
                                   settings::getClockNetworkInfo(app, clockIndex), message);
}

} // namespace kl::comms
