// The audit log of a scripted legacy run, byte for byte, against the log the program wrote for
// the same run before: every line a site's audit log holds of its clocks' frames (the clocking
// blocks with their line ends shown, a reply cut at the longest shown, the menu keys sent and a
// clock's reply that shows them again, masked) stays what it was while the writing gets cheaper.

#include <QFile>

#include "support/legacy_program_fixture.h"

namespace {

using kl::test::LegacyProgramTest;

constexpr kl::model::CommandCode WithClear = 7;
constexpr kl::model::CommandCode SendMenuKeys = 37;

// 55 clockings in blocks of 50: a block longer than the log shows of a reply, and a short one.
QByteArray scenario() {
    QStringList clockings;
    for (int i = 0; i < 55; ++i)
        clockings << QString("\"0001.0002,%1,%2,20/09/2024,08:%3:00,,,,,,\"")
                         .arg(i % 2 ? "O" : "I")
                         .arg(1000 + i)
                         .arg(i, 2, 10, QChar('0'));
    return QString(R"({"clockingsPerBlock": 50, "clockings": [%1],
        "replies": {"WCS": [{"payload": "ACK\rConfigKey=123456701\rBioKey=000004202\r"}]}})")
        .arg(clockings.join(','))
        .toLatin1();
}

QByteArray expectedLog() {
    QFile file(QStringLiteral(KL_COMMS_TEST_DATA "/legacy_run_audit.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(LegacyProgramTest, TheAuditLogOfADownloadAndAMenuKeyUploadKeepsEveryByte) {
    ASSERT_TRUE(startSim(scenario()));
    addClock("2");
    app.settings.SettingConfigKey = "123456701";
    app.settings.SettingBioKey = "000004202";
    engine.subStartComms(WithClear);
    engine.subNewStartCommsToClkOnList(0, SendMenuKeys, 0);
    ASSERT_EQ(folder.readFile("data/Transactions.txt").count("\r\n"), 55);

    // The program folder and the simulator's port are the parts that change from run to run.
    QByteArray log = auditLog();
    log.replace(folder.path().toLocal8Bit(), "<program folder>");
    log.replace("Remote IP=127.0.0.1:" + QByteArray::number(sim.port()) + "\r\n",
                "Remote IP=127.0.0.1:<clock's port>\r\n");
    const QByteArray expected = expectedLog();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_FALSE(log.contains("123456701"));
    EXPECT_EQ(log, expected);
}

} // namespace
