/*
 * Builds the serial transport options from the [COMMS] section, taking each valid SerialDevice<n>
 * key as an override.
 */
#include "comms/transport_settings.h"

#include "app/app_context.h"
#include "settings/ini_access.h"

namespace kl::comms {

using namespace Qt::StringLiterals;

legacy::link::TransportOptions readTransportOptions(app::AppContext& app) {
    constexpr qint16 HighestPort = 255;
    const QLatin1StringView prefix{"SerialDevice"};
    legacy::link::TransportOptions options;
    const QStringList lines =
        settings::strGetIniFileSection(app, u"COMMS"_s).split(QChar(0), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals).trimmed();
        // Without "=", equals is -1 and left(-1) yields the whole line, so the equals test must
        // stay here.
        if (equals < 0 || !key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool numeric = false;
        const int port = key.mid(prefix.size()).toInt(&numeric);
        const QString device = line.mid(equals + 1).trimmed();
        // Example: "serialdevice3 = /dev/ttyUSB0" maps port 3, while "SerialDevice0" or
        // "SerialDeviceA" is skipped.
        if (numeric && port >= 1 && port <= HighestPort && !device.isEmpty())
            options.SerialDevices.Overrides.insert(qint16(port), device);
    }
    return options;
}

} // namespace kl::comms
