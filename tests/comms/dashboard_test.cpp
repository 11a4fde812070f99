// The dashboard loaded as the program loads it: its load, the runs it starts, STOP and Settings.
// Its exit is in dashboard_exit_test.cpp.
#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QTimer>

#include "app/clsSelection.h"
#include "comms/command_line_exit.h"
#include "settings/ini_access.h"
#include "support/dashboard_fixture.h"
#include "support/generous_wait.h"
#include "support/pinned_clock.h"
#include "support/unanswered_port.h"

namespace {

using Buttons = kl::comms::DashboardButtons;
using DashboardTest = kl::test::DashboardFixture;

// `count` clockings of clock 0001.0001 a minute apart from 08:00 on 2 March 2026, as the legacy
// clock simulator's "clockings" list.
QString clockingsByTheMinute(int count) {
    QStringList clockings;
    for (int n = 0; n < count; ++n)
        clockings << QString("\"0001.0001,I,1001,02/03/2026,%1:%2:00,,,,,,\"")
                         .arg(8 + n / 60, 2, 10, QChar('0'))
                         .arg(n % 60, 2, 10, QChar('0'));
    return clockings.join(',');
}

// The progress bar follows a legacy download block by block, as the audit log does: it moves on
// with every block the clock sends, not only once a batch of thousands is in.
TEST_F(DashboardTest, TheProgressBarMovesWithEveryBlockOfALegacyDownload) {
    ASSERT_TRUE(startSim(QString(R"({"site": "0001", "clock": "0001", "clockingsPerBlock": 50,
                                     "clockings": [%1]})")
                             .arg(clockingsByTheMinute(150))
                             .toLatin1()));
    site.commandProfile = "0,F~1,F~2,F~3,F~4,F~5,F~6,F~7,T";
    writeSite();
    ASSERT_TRUE(load());
    const kl::comms::DashboardProgress& progress = comms->engine().progress();
    QList<double> duringTheDownload;
    QObject::connect(&progress, &kl::comms::DashboardProgress::changed, [&] {
        const kl::comms::ProgressDisplay& shown = progress.display();
        if (shown.BarVisible && shown.Label.startsWith("Clock 1 of 1"))
            duringTheDownload << shown.BarValue / shown.BarMaximum;
    });
    dashboard->cmdStart_Click();

    ASSERT_EQ(dataLines("Transactions.txt").size(), 150);
    // The clock's start, then a step for each of its three blocks.
    ASSERT_GE(duringTheDownload.size(), 1 + 3) << "the bar did not follow the download's blocks";
    for (qsizetype block = 2; block <= 3; ++block)
        EXPECT_GT(duringTheDownload[block], duringTheDownload[block - 1]);
}

TEST_F(DashboardTest, AFirstStartWritesTheDefaultSettingsAndOpensTheWizardAfterTheDashboard) {
    ASSERT_TRUE(load());
    QSignalSpy showRequests(dashboard.get(), &kl::comms::Dashboard::showRequested);
    EXPECT_TRUE(QFile::exists(folder.filePath("KVDClock.ini")));
    EXPECT_EQ(kl::settings::strGetIniFileDetail(app, "CLOCKS", "Clock0").section(',', 5, 5),
              "192.168.1.250");

    // The command list comes from the settings file just written.
    ASSERT_FALSE(dashboard->commandEntries().isEmpty());
    EXPECT_EQ(dashboard->highlightedCommand(), 0);
    // The program's own date format passes the start-up check: no box.
    EXPECT_TRUE(dialogs.asked().empty());

    dashboard->startDashboardMode();
    EXPECT_EQ(showRequests.size(), 1);
    EXPECT_EQ(neighbours.calls, QStringList({"subCheckTimeZoneUpdateDue"}));
    // The wizard opens over the dashboard a moment later, not within the start.
    EXPECT_TRUE(
        kl::test::waitGenerously([&] { return neighbours.calls.contains("subFormStartWizard"); }));
    EXPECT_EQ(app.openForms.OpenFormCount(), 1);
    EXPECT_EQ(app.openForms.OpenFormRegisterTable().first(), "frmComms");
}

// A command-line run before the first window start writes the first-run file; it contacts
// no clock, says that none is set up and names the wizard, and the window's first start still
// opens the wizard.
TEST_F(DashboardTest, ACommandLineRunBeforeTheFirstWindowStartLeavesTheWizardDue) {
    ASSERT_TRUE(load());
    EXPECT_EQ(dashboard->runCommandLine("STATUS"), kl::comms::CommandLineExit::CommandFailed);
    const QString notSetUp = "STATUS: no time clock is set up yet, so no clock was contacted";
    // Without a data folder set the run files are in the program folder.
    const QStringList errors = QString::fromLatin1(folder.readFile("ERROR.TXT")).split("\r\n");
    EXPECT_TRUE(std::any_of(errors.cbegin(), errors.cend(), [&](const QString& line) {
        return line.startsWith(notSetUp) && line.contains("setup wizard");
    })) << errors.join('|').toStdString();

    comms.reset();
    dashboard.reset();
    ASSERT_TRUE(load());
    dashboard->startDashboardMode();
    EXPECT_TRUE(
        kl::test::waitGenerously([&] { return neighbours.calls.contains("subFormStartWizard"); }));
}

TEST_F(DashboardTest, SettingsThatCannotBeSetUpEndTheLoadWithTheInitialisingBox) {
    // A file where the log folder belongs: the folders cannot be made.
    folder.writeFile("Logs", "not a folder");
    EXPECT_FALSE(load());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Initialising");
    EXPECT_TRUE(dialogs.asked()[0].text.startsWith(
        "There was a problem setting up configuration details and therefore cannot "
        "proceed.  Please check with vendor.\r\n\r\n"));
    EXPECT_TRUE(dialogs.asked()[0].text.contains(folder.filePath("Logs")))
        << dialogs.asked()[0].text.toStdString();
    EXPECT_EQ(dialogs.asked()[0].style, 16);
}

// The box names the file, the line and the key the load refused.
TEST_F(DashboardTest, ASettingsValueRefusedIsNamedByFileLineAndKeyInTheBox) {
    struct Case {
        const char* name;
        QStringList data;
        QString place;
    };
    const QString ini = folder.filePath("KVDClock.ini");
    const QList<Case> cases = {
        {"number out of range", {"MaxLogSize=99999"}, "[DATA] MaxLogSize = \"99999\""},
        {"address part not a number", {"LocalIP=10.0.x.1"}, "[DATA] LocalIP = \"10.0.x.1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.moreData = c.data;
        writeSite();
        const size_t boxesBefore = dialogs.asked().size();
        EXPECT_FALSE(load());
        // The line in the file as it stands after the load (a load may save it first).
        const QStringList lines =
            QString::fromLatin1(folder.readFile("KVDClock.ini")).split("\r\n");
        const qsizetype line = lines.indexOf(c.data.first()) + 1;
        ASSERT_GT(line, 0);
        ASSERT_EQ(dialogs.asked().size(), boxesBefore + 1);
        const QString text = dialogs.asked().back().text;
        EXPECT_TRUE(text.contains(QString("%1 line %2: %3").arg(ini).arg(line).arg(c.place)))
            << text.toStdString();
    }
}

TEST_F(DashboardTest, AShortDateFormatNotAcceptedOnlyWarns) {
    kl::platform::pinShortDateFormatInUse(QString("M/d/yy"));
    writeSite();
    ASSERT_TRUE(load());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Kestrelink date format error");
    EXPECT_EQ(dialogs.asked()[0].text,
              "Your Computer System date format must be 'DD/MM/YYYY', 'D/MM/YYYY' or "
              "'dd-mmm-yy'\r\nPlease check the date format of your locale (LC_TIME).");
    EXPECT_EQ(dialogs.asked()[0].style, 16);
    EXPECT_FALSE(app.flags.SettingsLoading);
}

TEST_F(DashboardTest, TheListsFollowTheSettingsAndStandOnTheFirstCommandAndAllClocks) {
    site.commandProfile = "0,F~1,T~2,F~3,T";
    site.clocks = {kl::test::tcpClock("1", "Gate", 3001),
                   kl::test::tcpClock("2", "Store", 3001, false),
                   kl::test::tcpClock("3", "Office", 3001)};
    writeSite();
    ASSERT_TRUE(load());
    ASSERT_EQ(dashboard->commandEntries().size(), 2);
    EXPECT_EQ(dashboard->commandEntries()[1].Code, 3);
    EXPECT_EQ(dashboard->highlightedCommand(), 0);
    ASSERT_EQ(dashboard->clockEntries().size(), 2);
    EXPECT_EQ(dashboard->clockEntries()[1].ClockIndex, 2);
    EXPECT_TRUE(comms->engine().selection().allClocks());
    EXPECT_FALSE(dashboard->repeatView());
    EXPECT_TRUE(dashboard->buttons().SettingsExitVisible);
}

TEST_F(DashboardTest, RepeatModeShowsTheScheduleArmsTheWatchdogAndHidesSettingsAndExit) {
    site.repeatEnabled = true;
    site.moreData = {"RepeatEvents=13", "RepeatOptions="};
    writeSite();
    ASSERT_TRUE(load());
    EXPECT_TRUE(dashboard->repeatView());
    EXPECT_FALSE(dashboard->buttons().SettingsExitVisible);
    EXPECT_TRUE(neighbours.calls.contains("subArmWatchDog"));
    EXPECT_TRUE(dashboard->repeatFrames().Daily);
    EXPECT_FALSE(dashboard->repeatFrames().Periodic);
    dashboard->startDashboardMode();
    EXPECT_TRUE(kl::test::waitGenerously(
        [&] { return neighbours.repeatTicks > 0 && neighbours.flashTicks > 0; }));

    // Start does nothing while the schedule runs: not even the refusal of an empty choice.
    dashboard->setHighlightedCommand(-1);
    dashboard->cmdStart_Click();
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_TRUE(dashboard->buttons().StartVisible);
}

TEST_F(DashboardTest, StopWritesTheAbortLinesAndStopsTheRun) {
    writeSite();
    ASSERT_TRUE(load());
    app.run.ContinueRun = true;
    dashboard->butStdApp_Click(kl::comms::Dashboard::StopButtonIndex);

    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_FALSE(app.run.ContinueRun);
    EXPECT_TRUE(app.messageLog.text().contains("**** Aborted via STOP !!!**** "));
    EXPECT_TRUE(auditLog().contains("**** Aborted via STOP !!!**** "));
    EXPECT_TRUE(dashboard->buttons().SettingsExitEnabled);
    EXPECT_TRUE(ended->isEmpty());
}

// The clock's time-out is far longer than the test: only STOP can end the connect in time for
// the run to say nothing of a time-out.
TEST_F(DashboardTest, StopDuringAConnectToAClockThatNeverAnswersEndsTheRunWithoutATimeOut) {
    const kl::test::UnansweredPort unanswered;
    ASSERT_NE(unanswered.port(), 0);
    kl::test::TestClock silent = kl::test::tcpClock("1", "Silent", unanswered.port());
    silent.timeoutSeconds = 120;
    site.clocks << silent;
    writeSite();
    ASSERT_TRUE(load());
    ASSERT_TRUE(highlight(kl::model::Command::GetStatus));
    // The audit line goes out just before the connect begins.
    QTimer stopDuringTheConnect;
    QObject::connect(&stopDuringTheConnect, &QTimer::timeout, [&] {
        if (!auditLog().contains("IP Info:Local IP="))
            return;
        stopDuringTheConnect.stop();
        dashboard->butStdApp_Click(kl::comms::Dashboard::StopButtonIndex);
    });
    stopDuringTheConnect.start(10);
    dashboard->cmdStart_Click();

    EXPECT_FALSE(stopDuringTheConnect.isActive());
    EXPECT_TRUE(auditLog().contains("**** Aborted via STOP !!!****"));
    EXPECT_FALSE(auditLog().contains("Timed Out")) << auditLog().toStdString();
    EXPECT_FALSE(app.flags.CommsBusy);
}

// A family branch whose work, on a thread of its own, fails with an exception: the wait
// carries it back to the thread that asked for the work.
class FailingWorkerBranch final : public kl::command_run::FamilyBranch {
public:
    kl::model::CommandOutcome sendCommand(kl::command_run::RunSession&) override {
        kl::platform::runWhileEventsTurn([] { throw std::runtime_error("the worker failed"); });
        return {};
    }
};

// Every entry that starts a run reports the failure and ends the run; the next start runs.
TEST_F(DashboardTest, AWorkersFailureIsReportedAtEveryEntryAndTheProgramGoesOn) {
    site.clocks << kl::test::tcpClock("1", "Front", 9);
    writeSite();
    ASSERT_TRUE(load());
    comms->families().add(kl::model::DeviceFamily::Legacy, std::make_unique<FailingWorkerBranch>());
    ASSERT_TRUE(highlight(kl::model::Command::GetStatus));
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"Start",
         [&] {
             dashboard->cmdStart_Click();
         }},
        {"double-click",
         [&] {
             dashboard->lstCommand_DblClick();
         }},
        {"a window's tool",
         [&] {
             comms->engine().subNewStartCommsToClkOnList(0, kl::model::Command::GetStatus, 0);
         }},
        {"a repeat sequence",
         [&] {
             comms->engine().subStartRepeatComms(0, kl::model::Command::GetStatus);
         }},
    };
    qsizetype reported = 0;
    for (const auto& [name, start] : entries) {
        SCOPED_TRACE(name);
        start();
        EXPECT_EQ(auditLog().count("The run ended on a failure: the worker failed"), ++reported);
        EXPECT_FALSE(app.flags.CommsBusy);
        EXPECT_FALSE(app.runGate.held());
        EXPECT_TRUE(ended->isEmpty());
    }
}

TEST_F(DashboardTest, EnterOpensSettingsAndTheHubsCloseResumesTheSchedule) {
    writeSite();
    ASSERT_TRUE(load());
    neighbours.windowsOpen = true;
    dashboard->cmdMaintenance_Click();
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_TRUE(app.flags.RepeatOnHold);
    ASSERT_NE(neighbours.openSelection, nullptr);

    app.messageLog.prepend("an old line");
    neighbours.openSelection->psubSelMade(true, 0, QString(), QString());
    EXPECT_FALSE(app.flags.RepeatOnHold);
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_TRUE(app.messageLog.text().isEmpty());
}

TEST_F(DashboardTest, SettingsWithoutAHubToOpenResumeAtOnceAndSaySo) {
    writeSite();
    ASSERT_TRUE(load());
    dashboard->cmdMaintenance_Click();
    EXPECT_TRUE(neighbours.calls.contains("subFormStartMaintenance"));
    EXPECT_FALSE(app.flags.RepeatOnHold);
    EXPECT_TRUE(app.messageLog.text().contains("The settings windows are not available"));
}

// Enter opens Settings in the middle of a download that clears: the stop is said in the
// message log and the audit log, the log is not wiped for a hub that never opened, and the
// clock is never told to clear.
TEST_F(DashboardTest, SettingsOpenedDuringADownloadStopItSayingSoAndTheClockKeepsItsClockings) {
    ASSERT_TRUE(startSim(QString(R"({"site": "0001", "clock": "0001", "clockingsPerBlock": 2,
                                     "replies": {"NBR": [{"delayMs": 1500}]},
                                     "clockings": [%1]})")
                             .arg(clockingsByTheMinute(6))
                             .toLatin1()));
    site.commandProfile = "0,F~1,F~2,F~3,F~4,F~5,F~6,F~7,T";
    writeSite();
    ASSERT_TRUE(load());
    app.messageLog.prepend("a line from before");
    QTimer enterDuringTheDownload;
    QObject::connect(&enterDuringTheDownload, &QTimer::timeout, [&] {
        for (const auto& frame : sim.frames()) {
            if (frame.code == "NBR") {
                enterDuringTheDownload.stop();
                dashboard->cmdMaintenance_Click();
                return;
            }
        }
    });
    enterDuringTheDownload.start(10);
    dashboard->cmdStart_Click();

    QList<QByteArray> codes;
    for (const auto& frame : sim.frames())
        codes << frame.code;
    EXPECT_TRUE(codes.contains("NBR")) << codes.join(' ').toStdString();
    EXPECT_FALSE(codes.contains("ETP")) << codes.join(' ').toStdString();
    const QString aborted = "**** Aborted via Settings !!!****";
    EXPECT_TRUE(app.messageLog.text().contains(aborted)) << app.messageLog.text().toStdString();
    EXPECT_TRUE(app.messageLog.text().contains("a line from before"));
    EXPECT_TRUE(auditLog().contains(aborted.toLatin1()));
}

TEST_F(DashboardTest, ADownloadThatClearsIsRefusedWhileAnExportFolderIsMissing) {
    ASSERT_TRUE(startSim());
    site.commandProfile = "0,F~1,F~2,F~3,F~4,F~5,F~6,F~7,T";
    site.moreData = {"TransFileFormat1=CSV", "ClockImportExportDir1=" + folder.filePath("Gone")};
    writeSite();
    ASSERT_TRUE(load());
    dashboard->setHighlightedCommand(0);
    // The status check finds the missing folder within a second.
    ASSERT_TRUE(kl::test::waitGenerously([&] { return app.settings.ExportPathProblem; }));

    dashboard->cmdStart_Click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Clockings Protection Alarm!");
    EXPECT_EQ(dialogs.asked()[0].text,
              "Time clock records are unable to be downloaded because of the following:\r\n"
              "\r\n"
              "- Export directory problem has been detected! [On Alternate(1)]\r\n"
              "\r\n"
              "To resolve the problem please check Application Export Directories and try "
              "again.\r\n"
              "Note: All clocking records will remain saved in the time clock(s) until the "
              "problem is resolved.");
    const QString aborted =
        "!!!! Download Aborted: Export directory problem has been detected! [On Alternate(1)] !!!!";
    EXPECT_TRUE(auditLog().contains(aborted.toLatin1()));
    EXPECT_TRUE(app.messageLog.text().contains(aborted));
    EXPECT_EQ(dashboard->buttons(), Buttons{});
    // A frame would have been logged before the click returned: the run waits for replies.
    EXPECT_TRUE(sim.frames().isEmpty());
}

TEST_F(DashboardTest, StartWithoutACommandIsRefusedAndTheButtonsComeBack) {
    site.commandProfile = "";
    writeSite();
    ASSERT_TRUE(load());
    dashboard->cmdStart_Click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, "No commands selected to send to clocks.");
    EXPECT_EQ(dashboard->buttons(), Buttons{});
}

TEST_F(DashboardTest, ADoubleClickInRepeatModeRunsAndThenLeavesStartDisabled) {
    ASSERT_TRUE(startSim());
    site.commandProfile = "0,F~1,F~2,F~3,T";
    site.repeatEnabled = true;
    writeSite();
    ASSERT_TRUE(load());
    dashboard->lstCommand_DblClick();
    EXPECT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(sim.frames().first().code, "VER");
    EXPECT_FALSE(dashboard->buttons().StartEnabled);
}

TEST_F(DashboardTest, JustDoItNowMarksTheFirstEnabledDailySlotOrNothing) {
    writeSite();
    ASSERT_TRUE(load());
    QSignalSpy pending(dashboard.get(), &kl::comms::Dashboard::dailyRepeatPending);
    dashboard->subDoDailyRepeatNow();
    EXPECT_EQ(pending.size(), 1);
    EXPECT_EQ(app.settings.RepeatProfileState, (std::array<qint16, 6>{}));

    app.settings.RepeatProfileEnabled = {false, false, true, false, true, false};
    dashboard->subDoDailyRepeatNow();
    EXPECT_EQ(app.settings.RepeatProfileState, (std::array<qint16, 6>{0, 0, 1, 0, 0, 0}));
}

TEST_F(DashboardTest, PeriodicJustDoItNowMakesThePeriodicSequenceDueNow) {
    kl::test::PinnedClock pinned{QDateTime(QDate(2026, 3, 11), QTime(8, 0))};
    writeSite();
    ASSERT_TRUE(load());
    pinned.advance(std::chrono::minutes(7));
    dashboard->cmdDoPeriodicRepeat_Click();
    EXPECT_TRUE(app.repeat.PeriodicDue);
    EXPECT_EQ(app.repeat.PeriodicLastStart, QDateTime(QDate(2026, 3, 11), QTime(8, 7)));
}

TEST_F(DashboardTest, ClearEmptiesTheMessageLogAndTheProgressLabel) {
    writeSite();
    ASSERT_TRUE(load());
    app.messageLog.prepend("a line");
    comms->engine().progress().subUpdateProgress("Done", 0, 1, 1);
    dashboard->cmdClearResponse_Click();
    EXPECT_TRUE(app.messageLog.text().isEmpty());
    EXPECT_TRUE(comms->engine().progress().display().Label.isEmpty());
}

} // namespace
