#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

#include "cloud/cloud_sim.h"
#include "model/key_material.h"
#include "settings/scrambler.h"
#include "state/app_context.h"
#include "support/generous_wait.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"

namespace kl::test {

inline const QString AccountKey = QStringLiteral("Kx7-test-account-key");

// The program started with a command line, as a calling program would start it, for a cloud
// clock served by the cloud simulator, in Desktop Mode.
class CloudCommandLine : public ::testing::Test {
protected:
    // APIEndPointURL is `address` with the simulator's port for "%1"; the simulator's
    // certificate is made out to 127.0.0.1.
    bool startSim(const QByteArray& scenario,
                  const QString& address = QStringLiteral("https://127.0.0.1:%1")) {
        // A key as long as a real one: failure texts are searched for it to mask it, and a
        // one-letter key would mask letters of their words.
        QJsonObject withKey = QJsonDocument::fromJson(scenario).object();
        withKey[QStringLiteral("keys")] = QJsonArray{AccountKey};
        if (!sim.start(QJsonDocument(withKey).toJson(QJsonDocument::Compact))) {
            ADD_FAILURE() << sim.failure().toStdString();
            return false;
        }
        QDir().mkpath(folder.filePath(QStringLiteral("Data")));
        kl::test::TestSite site;
        site.dataFolder = folder.filePath(QStringLiteral("Data"));
        kl::test::TestClock clock;
        clock.clock = QStringLiteral("2");
        clock.name = QStringLiteral("Cloud");
        clock.family = kl::model::DeviceFamily::Cloud;
        site.clocks = {clock};
        kl::state::AppContext scrambling;
        site.moreSections = {QStringLiteral("[EXTERNAL_DATABASE_DETAILS]"),
                             QStringLiteral("Enabled=True"),
                             QStringLiteral("ConnectionType=") + connectionType,
                             QStringLiteral("APIMode=") + apiMode,
                             QStringLiteral("APIEndPointURL=") + address.arg(sim.port()),
                             QStringLiteral("ConsumerKey=") +
                                 kl::settings::strEncryptXOR(scrambling.reporter,
                                                             kl::model::KeyMaterial{}.ScramblerKey,
                                                             AccountKey)};
        folder.writeFile(QStringLiteral("KVDClock.ini"), site.kvdClockIni());
        return true;
    }

    // Runs the program with the command `word`; false when it did not end with exit code 0.
    // Without `trustingTheTestCa` the simulator's certificate cannot be verified.
    bool runProgram(const QString& word, bool trustingTheTestCa = true) {
        QProcess program;
        startProgram(program, word, trustingTheTestCa);
        const bool ended = program.waitForFinished(kl::test::GenerousWaitMs);
        exitCode = program.exitCode();
        return ended && exitCode == 0;
    }

    // Starts the program with the command `word` and returns at once.
    void startProgram(QProcess& program, const QString& word, bool trustingTheTestCa = true) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!trustingTheTestCa)
            environment.remove(QStringLiteral("KESTRELINK_CA_FILE"));
        environment.insert(QStringLiteral("KESTRELINK_HOME"), folder.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (auto it = moreEnvironment.cbegin(); it != moreEnvironment.cend(); ++it)
            environment.insert(it.key(), it.value());
        program.setProcessEnvironment(environment);
        program.start(KL_KESTRELINK_PATH, {word});
    }

    QString status() const {
        return QString::fromLatin1(folder.readFile(QStringLiteral("Data/CMD_STATUS.TXT")));
    }
    // The run log's (ERROR.TXT) lines about the cloud clock.
    QStringList clockRunLogLines() const {
        return QString::fromLatin1(folder.readFile(QStringLiteral("Data/ERROR.TXT")))
            .split(QStringLiteral("\r\n"))
            .filter(QStringLiteral("Clock 0001.0002 Cloud at "));
    }

    kl::test::TempProgramFolder folder;
    kl::test::CloudSim sim;
    QString apiMode = QStringLiteral("0");
    QString connectionType = QStringLiteral("Tempovant Cloud APIv2");
    // Further variables of the program's environment.
    QMap<QString, QString> moreEnvironment;
    int exitCode = -1;
};

} // namespace kl::test
