#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "model/device_family.h"
#include "settings/first_run.h"
#include "settings/key_material.h"
#include "settings/running_version.h"
#include "settings/scrambler.h"
#include "state/app_context.h"

namespace kl::test {

// One clock line of a test's KVDClock.ini.
struct TestClock {
    QString site = "1";
    QString clock = "1";
    bool enabled = true;
    QString connection = "N";
    QString ipAddress = "127.0.0.1";
    QString commPort = "NA";
    QString name;
    quint16 port = 0;
    // The remote port as the line holds it, in place of `port`: a value typed by hand.
    QString portText;
    qint16 timeoutSeconds = 3;
    model::DeviceFamily family = model::DeviceFamily::Legacy;
};

// Clock `number` of site 1 named `name`, over TCP to 127.0.0.1:`port`.
inline TestClock tcpClock(const QString& number, const QString& name, quint16 port,
                          bool enabled = true) {
    TestClock clock;
    clock.clock = number;
    clock.name = name;
    clock.port = port;
    clock.enabled = enabled;
    return clock;
}

// Clock `number` of site 1 named `name`, on serial port 1.
inline TestClock serialClock(const QString& number, const QString& name) {
    TestClock clock;
    clock.clock = number;
    clock.name = name;
    clock.connection = "S";
    clock.commPort = "1";
    return clock;
}

// What a test's KVDClock.ini says: the clocks, the data folder (export destination 0, "TXT")
// and the few switches the dashboard's tests turn. Written as an installation's file is,
// with the command profile scrambled under the default key.
struct TestSite {
    QString dataFolder;
    QString commandProfile = settings::DefaultCommandProfile;
    QList<TestClock> clocks;
    bool repeatEnabled = false;
    bool emailNotificationEnabled = false;
    bool maintenanceOnExit = false;
    bool auditLogEnabled = true;
    // Further "key=value" lines of [DATA].
    QStringList moreData;
    // Further sections, lines as they stand, after [CLOCKS].
    QStringList moreSections;

    QByteArray kvdClockIni() const {
        state::AppContext scrambling;
        const QString commands = settings::strEncryptXOR(
            scrambling.reporter, model::KeyMaterial{}.ScramblerKey, commandProfile);
        const auto flag = [](bool on) {
            return on ? QString("True") : QString("False");
        };
        QStringList lines = {"[DETAILS]",
                             "Version=" + settings::strRunningVersion(),
                             "",
                             "[DATA]",
                             "Commands=" + commands,
                             "AuditLogEnabled=" + flag(auditLogEnabled),
                             "LogGeneralErrors=True",
                             "RepeatEnabled=" + flag(repeatEnabled),
                             "EmailNotificationEnabled=" + flag(emailNotificationEnabled),
                             "MaintenanceOnExit=" + flag(maintenanceOnExit),
                             "ClockImportExportDir0=" + dataFolder,
                             "TransFileFormat0=TXT"};
        lines << moreData << ""
              << "[CLOCKS]";
        for (qsizetype i = 0; i < clocks.size(); ++i) {
            const TestClock& c = clocks[i];
            lines << QString("Clock%1=%2,%3,%4,%5,%6,%7,NA,%8,1,0,0,%9,%10,,,%11,,,0,0,0,0,0,0")
                         .arg(i)
                         .arg(c.site, c.clock, c.enabled ? "E" : "D", c.connection)
                         .arg(c.timeoutSeconds)
                         .arg(c.ipAddress, c.commPort, c.name)
                         .arg(static_cast<int>(c.family))
                         .arg(c.portText.isEmpty() ? QString::number(c.port) : c.portText);
        }
        lines << "" << moreSections;
        return (lines.join("\r\n") + "\r\n").toLatin1();
    }
};

} // namespace kl::test
