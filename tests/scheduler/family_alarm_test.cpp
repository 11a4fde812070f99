// The alarm mail of the repeat schedule for clocks of every family: a fault that stops a clock's
// payroll is mailed once, naming the clock and the family's own words; a clock that does not
// answer is mailed with every run, as a legacy clock's failed request is.
#include <QJsonArray>
#include <QJsonObject>

#include "../cloud/cloud_sim.h"
#include "../devices/face_terminal/face_terminal_sim.h"
#include "../devices/r7/r7_clock_sim.h"
#include "../devices/zk/vf_series_sim.h"
#include "scheduler/payroll_alarm_fixture.h"
#include "settings/scrambler.h"

namespace kl::test {
namespace {

class FamilyAlarm : public PayrollAlarm {
protected:
    static TestClock familyClock(model::DeviceFamily family, const QString& name,
                                 const QString& address, quint16 port) {
        TestClock clock = tcpClock("2", name, port);
        clock.ipAddress = address;
        clock.family = family;
        return clock;
    }

    // Two runs meet the fault: one mail names the clock with `reason`; the runs after it, which
    // clear the clock, mail nothing more.
    void expectMailedOnceThenOver(const QString& clockLine, const QString& reason) {
        ASSERT_TRUE(runOnce());
        ASSERT_TRUE(runOnce());
        ASSERT_EQ(sink.mails().size(), 1) << auditLog().toStdString();
        expectNamed(mailedLines(clockLine)[0], clockLine, reason);
        ASSERT_TRUE(runOnce());
        ASSERT_TRUE(runOnce());
        EXPECT_EQ(sink.mails().size(), 1) << sink.mails().last().toStdString();
    }
};

// A face terminal that answers the delete of two downloads and keeps the clockings.
TEST_F(FamilyAlarm, AFaceTerminalThatWasNotClearedIsMailedOnce) {
    FaceTerminalSim face;
    ASSERT_TRUE(face.start(
        QJsonObject{{"password", ""},
                    {"generate", 3},
                    {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime",
                                            QJsonObject{{"noopDelete", true}, {"times", 2}}}}}}))
        << face.failure().toStdString();
    ASSERT_TRUE(startSchedule("{}", 0,
                              {familyClock(model::DeviceFamily::FaceTerminal, "Lobby",
                                           face.address(), face.clockPort())}));

    expectMailedOnceThenOver("Clock=1.2(Lobby)",
                             "Clockings saved, but the terminal was not cleared: it still lists "
                             "clockings it was told to delete");
    EXPECT_TRUE(face.records().isEmpty());
    EXPECT_EQ(dataLines("Transactions.txt").size(), 3);
}

// A ZKTeco clock that never answers its connection, and an R7 clock and a face terminal where
// nothing listens: every run's mail names each of them, as a silent legacy clock's names its
// request.
TEST_F(FamilyAlarm, ClocksThatDoNotAnswerAreMailedWithEveryRun) {
    VfSeriesSim zk;
    const QString zkAddress = freshLoopbackAddress();
    ASSERT_TRUE(zk.start(R"({"clocks": [{"noReply": [1000]}]})", zkAddress, 4370))
        << zk.errorText().toStdString();
    TestClock door = familyClock(model::DeviceFamily::ZkTeco, "Door", zkAddress, 4370);
    TestClock dock = familyClock(model::DeviceFamily::R7, "Dock", freshLoopbackAddress(), 80);
    dock.clock = "3";
    TestClock lobby =
        familyClock(model::DeviceFamily::FaceTerminal, "Lobby", freshLoopbackAddress(), 80);
    lobby.clock = "4";
    ASSERT_TRUE(startSchedule("{}", 0, {door, dock, lobby}));

    ASSERT_TRUE(runOnce());
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(sink.mails().size(), 2) << auditLog().toStdString();
    for (qsizetype mail = 0; mail < 2; ++mail) {
        SCOPED_TRACE(mail);
        expectNamed(mailedLines("Clock=1.2(Door)")[mail], "Clock=1.2(Door)", "did not answer");
        expectNamed(mailedLines("Clock=1.3(Dock)")[mail], "Clock=1.3(Dock)", "refused");
        expectNamed(mailedLines("Clock=1.4(Lobby)")[mail], "Clock=1.4(Lobby)", "refused");
    }
}

// An R7 clock that answers every request but refuses the program's login is not silent: the
// watchdog's mail names it with the refusal.
TEST_F(FamilyAlarm, TheWatchdogNamesAClockRefusingItsLoginByTheRefusal) {
    R7ClockSim r7;
    ASSERT_TRUE(r7.start(QJsonObject{{"user", "admin"}, {"password", "not the stored one"}}))
        << r7.failure().toStdString();
    alarmMethod = "2";
    ASSERT_TRUE(startSchedule(
        "{}", 0, {familyClock(model::DeviceFamily::R7, "Dock", "127.0.0.1", r7.port())}));
    alarm.subArmWatchDog();

    for (int run = 0; run < 11; ++run)
        ASSERT_TRUE(runOnce());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sink.mails().isEmpty(); }, GenerousWaitMs))
        << auditLog().toStdString();
    const QStringList named = mailedLines("Clock=1.2(Dock)")[0];
    ASSERT_EQ(named.size(), 1) << sink.mails()[0].toStdString();
    EXPECT_TRUE(named[0].startsWith("Clock=1.2(Dock) answering, but refusing or failing commands, "
                                    "for 11 minutes: no command carried out since the watchdog "
                                    "started at 12:59 05/03/2022; the last at 13:1"))
        << named[0].toStdString();
    EXPECT_TRUE(named[0].contains(" 05/03/2022: Forbidden, credentials mismatch: check the web "
                                  "user name and password"))
        << named[0].toStdString();
}

// A legacy clock that answers every request with NACK answers, yet carries nothing out: the
// watchdog's mail names it as refusing, with the refusal, as soon as its period has passed.
TEST_F(FamilyAlarm, TheWatchdogNamesALegacyClockAnsweringNackToEverything) {
    alarmMethod = "2";
    ASSERT_TRUE(startSchedule(R"({"default": {"payload": "NACK"}})"));
    alarm.subArmWatchDog();

    for (int run = 0; run < 11; ++run)
        ASSERT_TRUE(runOnce());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sink.mails().isEmpty(); }, GenerousWaitMs))
        << auditLog().toStdString();
    const QStringList named = mailedLines("Clock=1.1(Clock 1)")[0];
    ASSERT_EQ(named.size(), 1) << sink.mails()[0].toStdString();
    EXPECT_TRUE(named[0].startsWith("Clock=1.1(Clock 1) answering, but refusing or failing "
                                    "commands, for 11 minutes: no command carried out since the "
                                    "watchdog started at 12:59 05/03/2022; the last at 13:1"))
        << named[0].toStdString();
    EXPECT_TRUE(named[0].contains("NACK")) << named[0].toStdString();
}

// The repeat schedule over one cloud clock, downloading with clear (command 7) from the
// simulated service, with the database link enabled and never connected.
class CloudAlarm : public FamilyAlarm {
protected:
    bool startCloudSchedule(const QByteArray& scenario) {
        if (!cloud.start(scenario)) {
            ADD_FAILURE() << cloud.failure().toStdString();
            return false;
        }
        TestClock cloudClock;
        cloudClock.clock = "2";
        cloudClock.name = "Cloud";
        cloudClock.family = model::DeviceFamily::Cloud;
        state::AppContext scrambling;
        const QString key =
            settings::strEncryptXOR(scrambling.reporter, model::KeyMaterial{}.ScramblerKey, "K");
        site.moreSections << "[EXTERNAL_DATABASE_DETAILS]"
                          << "Enabled=True"
                          << "ConnectionType=Tempovant Cloud APIv2"
                          << "APIMode=2"
                          << "APIEndPointURL=" + cloud.baseUrl() << "ConsumerKey=" + key;
        return startSchedule("{}", 0, {cloudClock});
    }

    // Two runs: each mail holds the database line; the cloud clock is named with `cause` in
    // the first, and in the second only when `everyRun`.
    void expectNamedBesideTheDatabaseLine(const QString& cause, bool everyRun) {
        ASSERT_TRUE(runOnce());
        ASSERT_TRUE(runOnce());
        ASSERT_EQ(sink.mails().size(), 2) << auditLog().toStdString();
        for (const QByteArray& mail : sink.mails())
            EXPECT_TRUE(mail.contains("ODBC Connection: FAILED TO DETECT"));
        expectNamed(mailedLines("Clock=1.2(Cloud)")[0], "Clock=1.2(Cloud)", cause);
        if (everyRun)
            expectNamed(mailedLines("Clock=1.2(Cloud)")[1], "Clock=1.2(Cloud)", cause);
        else
            EXPECT_TRUE(mailedLines("Clock=1.2(Cloud)")[1].isEmpty());
    }

    CloudSim cloud;
};

// A service that refuses the account key answers: its refusal is a fault, mailed once.
TEST_F(CloudAlarm, AServiceRefusingIsNamedBesideTheDatabaseLine) {
    ASSERT_TRUE(startCloudSchedule(R"({"keys": ["other"]})"));
    expectNamedBesideTheDatabaseLine("Error Code401 Unauthorised", false);
}

// A service whose certificate the program does not trust is never reached: like a clock that
// does not answer, it is named with every run.
TEST_F(CloudAlarm, AServiceWhoseCertificateIsRefusedIsNamedWithEveryRun) {
    ASSERT_TRUE(startCloudSchedule("{}"));
    // Without the simulators' own authority the system's is asked, which never signed it.
    qunsetenv("KESTRELINK_CA_FILE");
    expectNamedBesideTheDatabaseLine("certificate", true);
}

} // namespace
} // namespace kl::test
