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
    devices.Overrides.clear();
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed();
        const QString path = line.mid(equals + 1).trimmed();
        if (equals < 0 || path.isEmpty() || !key.startsWith(stem, Qt::CaseInsensitive))
            continue;
        bool isNumber = false;
        const int port = key.mid(stem.size()).toInt(&isNumber);
        if (isNumber && port > 0 && port <= std::numeric_limits<qint16>::max())
            devices.Overrides.insert(qint16(port), path);
    }
    return true;
}

QString unsetSerialPortReason(const QString& commPort) {
    if (base::blnIsNumericText(commPort))
        return {};
    return QStringLiteral("no serial port is set for this clock");
}

} // namespace kl::legacy::link
