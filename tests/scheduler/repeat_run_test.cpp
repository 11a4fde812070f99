/*
 * Drives the repeat schedule through the fixture over the legacy clock simulator: a daily slot,
 * periodic Employee.txt uploads and a refused one, STOP in the middle of a sequence, watchdog
 * mails beside a run, and closing while a run is due. Each test starts the dashboard with its
 * settings and then moves the pinned clock from 12:59:58 to reach a slot. It waits on an audit-log
 * finish line or a whole schedule turn, and only then counts the frames each clock received.
 * MailWaitTest adds a mail server that never answers, so a mail stays held while the schedule is
 * watched.
 */
#include <QFile>
#include <QTest>
#include <QTimer>

#include "scheduler/repeat_run_fixture.h"
#include "support/smtp_sink.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

// A time-zone definitions file waiting in the program folder is applied on the way.
TEST_F(RepeatRunTest, ReachedDailySlotAsksEveryClockForItsStatusOnce) {
    // Written before start so that the daily run finds the file; the last check shows it was taken
    // up and removed.
    folder.writeFile("TimeZoneDetails.txt", "[DETAILS]\r\nVersion=0.9\r\n");
    ASSERT_TRUE(
        start({"RepeatEvents=13", "RepeatProfileEnabled0=True", "RepeatProfileTime0=13:00"}));
    // At 12:59:58 the 13:00 slot is not yet reached, so a whole turn must pass with no frame sent.
    ASSERT_TRUE(waitForScheduleTurn());
    EXPECT_TRUE(sim.frames().isEmpty());
    // Two seconds bring the pinned clock to 13:00:00, the slot set in RepeatProfileTime0.
    clock.advance(2s);
    ASSERT_TRUE(waitForFinishedRuns("*****Finished Repeated Daily Command Sequence", 1));
    // One more turn after the run finishes, so a second status round would show as a count of 2.
    ASSERT_TRUE(waitForScheduleTurn());
    EXPECT_EQ(framesByClock("STA"), (QMap<QByteArray, int>{{"0001", 1}, {"0002", 1}}));
    EXPECT_FALSE(QFile::exists(folder.filePath("TimeZoneDetails.txt")));
}

TEST_F(RepeatRunTest, ChangedEmployeeFileReachesEveryClockOnceAndTheNextRunSendsNothing) {
    folder.writeFile("Data/Employee.txt", "****.****,30,Ann Lee\r\n");
    ASSERT_TRUE(start({"RepeatOptions=10", "RepeatMin=1", "UpdateEmployeeTxtEnabled=True"}));
    const QByteArray finished = "*****Finished Repeated Command Sequence";
    // Sixty-one seconds pass the one-minute period of RepeatMin=1, so one periodic run falls due.
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(finished, 1));
    EXPECT_EQ(framesByClock("UED"), (QMap<QByteArray, int>{{"0001", 1}, {"0002", 1}}));
    clock.advance(61s);
    // The file is unchanged, so the second run must leave each count at 1.
    ASSERT_TRUE(waitForFinishedRuns(finished, 2));
    EXPECT_EQ(framesByClock("UED"), (QMap<QByteArray, int>{{"0001", 1}, {"0002", 1}}));
}

TEST_F(RepeatRunTest, RefusedEmployeeUploadGoesAgainOnlyToTheClockThatRefusedIt) {
    folder.writeFile("Data/Employee.txt", "****.****,30,Ann Lee\r\n");
    // The shared simulator answers the first UED with NACK and later ones with ACK; the
    // expectation below shows that clock 0001 is the one refused.
    ASSERT_TRUE(start({"RepeatOptions=10", "RepeatMin=1", "UpdateEmployeeTxtEnabled=True"},
                      R"({"replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}],
                                   "UED": [{"payload": "NACK"}, {"payload": "ACK"}]}})"));
    const QByteArray finished = "*****Finished Repeated Command Sequence";
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(finished, 1));
    const QMap<QByteArray, int> first = framesByClock("UED");
    ASSERT_EQ(first.keys(), QByteArrayList({"0001", "0002"}));
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(finished, 2));
    const QMap<QByteArray, int> second = framesByClock("UED");
    // Only the refusing clock is sent the file again, once; clock 0002's count stays as it was.
    EXPECT_EQ(second,
              (QMap<QByteArray, int>{{"0001", first["0001"] + 1}, {"0002", first["0002"]}}));
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(finished, 3));
    // Once every clock has taken the file, a third run sends nothing.
    EXPECT_EQ(framesByClock("UED"), second);
}

TEST_F(RepeatRunTest, StopDuringTheFirstClockOfASequenceLeavesTheOtherClocksUnasked) {
    // The silent STA reply keeps the sequence waiting on clock 1, leaving time to press STOP
    // before clocks 2 and 3.
    ASSERT_TRUE(start({"RepeatEvents=13", "RepeatProfileEnabled0=True", "RepeatProfileTime0=13:00"},
                      R"({"replies": {"STA": [{"silent": true}]}})", 3));
    std::optional<comms::DashboardButtons> buttonsAtStop;
    QTimer stopDuringClockOne;
    // Checked every 10 ms: as soon as clock 1 has its STA, the buttons are copied and STOP is
    // pressed while that clock is still waiting.
    QObject::connect(&stopDuringClockOne, &QTimer::timeout, [&] {
        if (!framesByClock("STA").contains("0001"))
            return;
        stopDuringClockOne.stop();
        buttonsAtStop = dashboard->buttons();
        dashboard->butStdApp_Click(comms::Dashboard::StopButtonIndex);
    });
    stopDuringClockOne.start(10);
    clock.advance(2s);
    ASSERT_TRUE(waitForFinishedRuns("*****Finished Repeated Daily Command Sequence", 1));
    ASSERT_TRUE(buttonsAtStop);
    EXPECT_TRUE(buttonsAtStop->StopVisible && buttonsAtStop->StopEnabled);
    EXPECT_FALSE(buttonsAtStop->StartVisible);
    // Only clock 1 was asked; clocks 2 and 3 never saw STA.
    EXPECT_EQ(framesByClock("STA").keys(), QByteArrayList({"0001"}));
    // After the run ends, Start is shown again.
    EXPECT_TRUE(dashboard->buttons().StartVisible);
}

// The watchdog mails at every tick (every clock's countdown is out) to a mail server that takes
// each mail's text and never answers its end.
class MailWaitTest : public RepeatRunTest {
protected:
    void SetUp() override {
        QString failure;
        ASSERT_TRUE(server.start(failure, kl::test::SmtpSink::Mode::Silent))
            << failure.toStdString();
        // Set before start so that writeSite puts it into the site's settings.
        site.emailNotificationEnabled = true;
    }
    void armWatchdog() {
        // Zero minutes lets every clock's countdown run out at each watchdog tick.
        app.settings.EmailWatchDogMinutes = 0;
        alarm.subArmWatchDog();
    }
    QStringList mailSettings() const {
        return {"EmailNotificationMethod=2",
                "EmailServerName=127.0.0.1",
                "EmailServerPort=" + QString::number(server.port()),
                "EmailFrom=alarm@site",
                "EmailTo0=ops@x",
                "EmailToEnabled0=True"};
    }
    // STOP ended the mail: it is not sent.
    bool mailStopped() const {
        return auditLog().contains("\" not sent: stopped while waiting for the reply to");
    }
    // STOP ended the window's wait after the mail's text went out: the reply is waited for
    // beside the window.
    bool mailWaitsBeside() const {
        return auditLog().contains("\" waits beside for the server's reply to its text: stopped "
                                   "while waiting for the reply to the mail's text");
    }

    SmtpSink server;
};

// The watchdog's tick comes while a download waits for its next page: its mail goes out at
// once beside the run (the server holds it while the run still waits), and STOP ends the run at
// once, the clock never told to clear, without taking the mail with it.
TEST_F(MailWaitTest, StopEndsTheRunWhileTheAlarmMailGoesOutBesideIt) {
    QStringList clockings;
    // Six clockings at two per block need three pages, and each NBR is delayed 1500 ms, so the run
    // sits waiting for its next page.
    for (int minute = 0; minute < 6; ++minute)
        clockings << QString("\"0001.0001,I,1001,02/03/2026,08:0%1:00,,,,,,\"").arg(minute);
    ASSERT_TRUE(start(QStringList{"RepeatOptions=7", "RepeatMin=1"} + mailSettings(),
                      QString(R"({"clockingsPerBlock": 2, "replies": {"NBR": [{"delayMs": 1500}]},
                                  "clockings": [%1]})")
                          .arg(clockings.join(','))
                          .toLatin1(),
                      1));
    armWatchdog();
    bool ticked = false;
    bool mailHeldDuringTheRun = false;
    QTimer presses;
    QObject::connect(&presses, &QTimer::timeout, [&] {
        // The first time clock 1 has been asked for NBR, the watchdog ticks once, by hand, during
        // the download.
        if (!ticked && framesByClock("NBR").contains("0001")) {
            ticked = true;
            // As if the clock had been silent since the watch began.
            app.ClockTable[0].LastAnswerUtc = {};
            alarm.tmrWatchDogTimer_Timer();
        } else if (ticked && !mailHeldDuringTheRun && server.heldMails() == 1) {
            mailHeldDuringTheRun = app.runGate.held();
            dashboard->butStdApp_Click(comms::Dashboard::StopButtonIndex);
        }
    });
    presses.start(10);
    clock.advance(61s);
    ASSERT_TRUE(waitGenerously([&] {
        return auditLog().contains("*****Finished Repeated Command Sequence");
    })) << auditLog().toStdString();
    EXPECT_TRUE(mailHeldDuringTheRun);
    EXPECT_FALSE(mailStopped());
    // STOP came before the download ended, so the clock is never sent ETP to clear.
    EXPECT_FALSE(framesByClock("ETP").contains("0001"));
}

TEST_F(MailWaitTest, NoSequenceStartsWhileAMailWaitsAndTheDueOneRunsAfterIt) {
    ASSERT_TRUE(start(QStringList{"RepeatOptions=13", "RepeatMin=1"} + mailSettings(), {}, 1));
    armWatchdog();
    qsizetype framesDuringTheMail = -1;
    int systemTicksAtDue = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // While the mail is held, a periodic run is requested and the system tick count at that
        // moment is kept.
        if (systemTicksAtDue < 0 && server.heldMails() == 1) {
            dashboard->cmdDoPeriodicRepeat_Click();
            systemTicksAtDue = later.systemTicks;
        } else if (systemTicksAtDue >= 0 && framesDuringTheMail < 0 &&
                   later.systemTicks >= systemTicksAtDue + 3) {
            framesDuringTheMail = sim.frames().size();
            dashboard->butStdApp_Click(comms::Dashboard::StopButtonIndex);
        }
    });
    watch.start(10);
    clock.advance(1min);
    // The timer above keeps running while this call waits on the held mail, and its STOP ends that
    // wait.
    alarm.tmrWatchDogTimer_Timer();
    EXPECT_TRUE(mailWaitsBeside()) << auditLog().toStdString();
    EXPECT_FALSE(mailStopped());
    // No sequence sent anything while the mail waited.
    EXPECT_EQ(framesDuringTheMail, 0);
    ASSERT_TRUE(waitForFinishedRuns("*****Finished Repeated Command Sequence", 1));
    // The run that fell due during the mail still happens afterwards, once.
    EXPECT_EQ(framesByClock("STA"), (QMap<QByteArray, int>{{"0001", 1}}));
}

TEST_F(RepeatRunTest, ClosingWhileARunIsDueSendsNothingMore) {
    ASSERT_TRUE(start({"RepeatOptions=13", "RepeatMin=1"}));
    // The run is marked due before closing, so the later turn has something it could start.
    app.repeat.PeriodicDue = true;
    dashboard->unload();
    // Closing stops the dashboard's timers; a turn of the schedule that was already on its
    // way comes all the same, and runs nothing.
    later.tmrSystem_Timer();
    later.tmrRepeat_Timer();
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_TRUE(app.repeat.PeriodicDue);
    // The due run is kept and the schedule stays on hold, with nothing sent.
    EXPECT_TRUE(app.flags.RepeatOnHold);
}

} // namespace
} // namespace kl::test
