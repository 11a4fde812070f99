/*
 * Reads serial device overrides from SerialPorts.ini and checks the CommPort text of a serial
 * clock. The reader rebuilds the override map on each successful read. unusableSerialPortReason
 * relies on serialPortNumber's bound of 1 to 32767 for its range test.
 */
#include "legacy/link/serial_ports_file.h"

#include <limits>

#include <QStringList>

#include "base/value_helpers.h"
#include "platform/profile_files.h"
#include "platform/program_folder.h"

namespace kl::legacy::link {

bool blnReadSerialPorts(platform::ProfileFiles& profiles, platform::io::SerialDevicePaths& devices,
                        QString& failure) {
    const QString stem = QStringLiteral("CommPort");
    QStringList lines;
    if (!profiles.readSection(platform::programPath(QStringLiteral("SerialPorts.ini")),
                              QStringLiteral("SerialPorts"), lines, failure))
        return false;
    // Cleared only after the read succeeded, so a failed read leaves the earlier overrides in
    // place.
    devices.Overrides.clear();
    for (const QString& line : lines) {
        // A line without '=' gives equals -1, where left(-1) and mid(0) both return the whole
        // line, so the equals test is what rejects it.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed();
        const QString path = line.mid(equals + 1).trimmed();
        if (equals < 0 || path.isEmpty() || !key.startsWith(stem, Qt::CaseInsensitive))
            continue;
        bool isNumber = false;
        // Example: "commport3 = /dev/ttyUSB0" matches the stem case-insensitively and gives port
        // 3, while "CommPortX" fails toInt and is skipped.
        const int port = key.mid(stem.size()).toInt(&isNumber);
        if (isNumber && port > 0 && port <= std::numeric_limits<qint16>::max())
            devices.Overrides.insert(qint16(port), path);
    }
    return true;
}

std::optional<qint16> serialPortNumber(const QString& commPort) {
    bool valid = false;
    const qint32 port = base::lngStrToLong(commPort, valid);
    if (!valid || port < 1 || port > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(port);
}

QString unusableSerialPortReason(const QString& commPort) {
    // Text that is not numeric gets the not-set reason; numeric text outside 1 to 32767, such as 0
    // or 40000, gets the range reason quoting it.
    if (!base::blnIsNumericText(commPort))
        return QStringLiteral("no serial port is set for this clock");
    if (!serialPortNumber(commPort))
        return QStringLiteral(
                   "the serial port number \"%1\" in KVDClock.ini is no port from 1 to %2")
            .arg(commPort)
            .arg(std::numeric_limits<qint16>::max());
    return {};
}

} // namespace kl::legacy::link
