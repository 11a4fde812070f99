// The dashboard window's cases in one file, as they share one fixture: the window in the main
// window as the program shows it, over the legacy clock simulator.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "comms/command_line_exit.h"
#include "external_db/external_db_worker.h"
#include "platform/db/odbc_connection.h"
#include "platform/event_pump.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_scheduler_port.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_schedule.h"
#include "scheduler/repeat_sequences.h"
#include "support/dashboard_fixture.h"
#include "support/generous_wait.h"
#include "support/odbc_sources.h"
#include "support/pinned_clock.h"
#include "support/postgres_cluster.h"
#include "support/smtp_sink.h"
#include "windows/frmComms.h"
#include "windows/main_window.h"

namespace {

using kl::platform::MsgBoxAnswer;

// The dashboard in the main window, as the program shows it, over clocks that the legacy
// clock simulator answers.
class FrmCommsTest : public kl::test::DashboardFixture {
protected:
    // Offers Get Status (13) and Get Version (3), in that order of positions.
    FrmCommsTest() {
        site.commandProfile = "0,F~1,F~2,F~3,T~4,F~5,F~6,F~7,F~8,F~9,F~10,F~11,F~12,F~13,T";
    }

    void open(const QByteArray& scenario = {}, int clocks = 2) {
        ASSERT_TRUE(startSim(scenario, clocks));
        writeSite();
        ASSERT_TRUE(load());
        showWindow();
    }

    // The main window with the dashboard in it, shown, as the loaded program opens it.
    void showWindow() {
        window = std::make_unique<kl::windows::MainWindow>(app);
        window->attachDashboard(*dashboard,
                                new kl::windows::frmComms(app, *dashboard, comms->engine()));
        window->MDIForm_Load();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <typename Widget> Widget* control(const char* name) const {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPushButton* stopButton() const { return control<QPushButton>("butStdApp"); }
    // The view follows the log on a short timer; wait until it has caught up.
    QString messageLog() const {
        auto* refresh = control<QTimer>("tmrMessageLogRefresh");
        EXPECT_TRUE(kl::test::waitGenerously([refresh] { return !refresh->isActive(); }));
        return control<QPlainTextEdit>("txtCurrentProgressInfo")->toPlainText();
    }
    void highlight(const QString& commandName) {
        auto* list = control<QListWidget>("lstCommand");
        const auto items = list->findItems(commandName, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << commandName.toStdString();
        list->setCurrentItem(items.first());
    }

    // What an exit during a held database statement showed, and how long after it began the
    // program ended.
    struct HeldStatementExit {
        QString shownAtOnce;
        bool settingsOpened = true;
        qint64 endedAfterMs = -1;
    };

    // Exit while the database worker waits on a statement that another connection holds back
    // on a lock it never lets go, in the database `name`; the worker's exit wait is `exitWait`
    // and the Get Clockers machine ticks every `getClockersTickMs`. Settings is clicked while
    // the exit waits.
    void exitDuringAHeldStatement(const QString& name, std::chrono::seconds exitWait,
                                  int getClockersTickMs, HeldStatementExit& seen) {
        QString failure;
        kl::test::PostgresCluster* cluster = kl::test::PostgresCluster::shared(failure);
        ASSERT_NE(cluster, nullptr) << failure.toStdString();
        ASSERT_TRUE(cluster->createDatabase(name, failure)) << failure.toStdString();
        const QString dataSource = name.toUpper();
        kl::test::OdbcSources::shared().addPostgres(dataSource, cluster->socketFolder(), name,
                                                    kl::test::PostgresCluster::userName());
        kl::platform::db::OdbcConnection holder;
        kl::platform::db::DbError error;
        qint64 rows = 0;
        ASSERT_TRUE(holder.open(dataSource, error)) << error.text.toStdString();
        ASSERT_TRUE(holder.execute("CREATE TABLE tblSystemVars (strSystemVar VARCHAR(50), "
                                   "strSystemValue VARCHAR(255))",
                                   {}, rows, error))
            << error.text.toStdString();
        ASSERT_TRUE(holder.beginTransaction(error)) << error.text.toStdString();
        ASSERT_TRUE(
            holder.execute("LOCK TABLE tblSystemVars IN ACCESS EXCLUSIVE MODE", {}, rows, error))
            << error.text.toStdString();

        ASSERT_TRUE(startSim({}, 1));
        writeSite();
        kl::external_db::ExternalDbWorker worker(app,
                                                 kl::external_db::WorkerWaits{exitWait, exitWait});
        ASSERT_TRUE(load(nullptr, &worker));
        ASSERT_NO_FATAL_FAILURE(showWindow());
        // As the program wires them.
        QObject::connect(&worker, &kl::external_db::ExternalDbWorker::exitWaitShown, window.get(),
                         &kl::windows::MainWindow::showExitWait);
        kl::model::ExtDbSettingsRecord& s = app.ExtDbSettings;
        s.Enabled = true;
        s.ConnectionType = "TempovantV3";
        s.ODBC_DSN = dataSource;
        s.ODBC_USER_ID = kl::test::PostgresCluster::userName();
        s.GetClockingsTickSize = 1;
        s.GetClockersTickSize = getClockersTickMs;

        QElapsedTimer sinceExit;
        QTimer observer;
        QObject::connect(&observer, &QTimer::timeout, [&] {
            if (!app.runGate.held() || !worker.link().connection())
                return;
            observer.stop();
            sinceExit.start();
            QTest::mouseClick(control<QPushButton>("cmdCloseSettings"), Qt::LeftButton);
            auto* box = window->findChild<QMessageBox*>("exitWaitBox");
            seen.shownAtOnce = box && box->isVisible() ? box->text() : QString();
            QTest::mouseClick(control<QPushButton>("cmdMaintenance"), Qt::LeftButton);
            seen.settingsOpened = neighbours.calls.contains("subFormStartMaintenance");
        });
        observer.start(1);
        dashboard->startDashboardMode();
        ASSERT_TRUE(kl::test::waitGenerously([&] { return ended->count() == 1; }));
        seen.endedAfterMs = sinceExit.elapsed();
        EXPECT_TRUE(holder.commit(error)) << error.text.toStdString();
    }

    std::unique_ptr<kl::windows::MainWindow> window;
};

TEST_F(FrmCommsTest, ShowsTheOfferedCommandsAndAllClocksFirst) {
    open();
    auto* list = control<QListWidget>("lstCommand");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Get Version");
    EXPECT_EQ(list->item(1)->text(), "Get Status");
    EXPECT_EQ(list->currentRow(), 0);
    auto* clocks = control<QComboBox>("cmbWhatClocks");
    ASSERT_EQ(clocks->count(), 3);
    EXPECT_EQ(clocks->itemText(0), "All clocks");
    EXPECT_EQ(clocks->currentIndex(), 0);
    EXPECT_EQ(control<QPushButton>("cmdStart")->toolTip(), "Issue highlighted command");
    EXPECT_EQ(window->findChild<QWidget*>("frameManualCommands")->isVisible(), true);
    EXPECT_EQ(window->findChild<QWidget*>("frameRepeatCommands")->isVisible(), false);
}

TEST_F(FrmCommsTest, StartRunsTheHighlightedCommandOnAllClocksWithProgressAndMessageLines) {
    open();
    highlight("Get Status");
    QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);

    QList<QByteArray> sent;
    for (const auto& frame : sim.frames())
        sent << frame.clock + ":" + frame.code;
    EXPECT_EQ(sent, QList<QByteArray>({"0001:STA", "0002:STA"}));
    const QString log = messageLog();
    EXPECT_TRUE(log.contains("Clock # 1.1 - ")) << log.toStdString();
    EXPECT_TRUE(log.contains("Clock # 1.2 - ")) << log.toStdString();
    EXPECT_EQ(control<QLabel>("lblProgress")->text(), "Done");
    EXPECT_TRUE(control<QPushButton>("cmdStart")->isVisible());
    EXPECT_TRUE(control<QPushButton>("cmdMaintenance")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("cmdCloseSettings")->isEnabled());
}

TEST_F(FrmCommsTest, OneChosenClockIsTheOnlyOneContacted) {
    open();
    control<QComboBox>("cmbWhatClocks")->setCurrentIndex(2);
    QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);
    ASSERT_EQ(sim.frames().size(), 1);
    EXPECT_EQ(sim.frames().first().clock, "0002");
    EXPECT_EQ(sim.frames().first().code, "VER");
}

TEST_F(FrmCommsTest, StopDuringARunEndsItBeforeTheNextClock) {
    // Each clock takes its time to answer, so the run is still waiting when STOP comes.
    open(
        R"({"replies": {"STA": [{"payload": "Online~Idle~Mains OK~Battery OK", "delayMs": 1500}]}})",
        3);
    highlight("Get Status");
    bool stopUncovered = false;
    bool settingsDisabled = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (sim.frames().isEmpty())
            return;
        watcher.stop();
        stopUncovered = stopButton()->isVisible() && !control<QPushButton>("cmdStart")->isVisible();
        settingsDisabled = !control<QPushButton>("cmdMaintenance")->isEnabled();
        QTest::mouseClick(stopButton(), Qt::LeftButton);
    });
    watcher.start(10);
    QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);

    EXPECT_TRUE(stopUncovered);
    EXPECT_TRUE(settingsDisabled);
    EXPECT_TRUE(messageLog().contains("**** Aborted via STOP !!!**** "));
    EXPECT_EQ(sim.frames().size(), 1);
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_TRUE(control<QPushButton>("cmdStart")->isVisible());
}

// STOP and Start share one place: a click meant for STOP that lands just after the run ended by
// itself finds Start there, starts nothing and says so, also when the hand came a second late;
// a moment later Start runs the command again.
TEST_F(FrmCommsTest, AStopClickLandingAfterTheRunEndedStartsNothing) {
    open({}, 1);
    highlight("Get Status");
    QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);
    QElapsedTimer sinceRun;
    sinceRun.start();
    ASSERT_EQ(sim.frames().size(), 1);

    QWidget* column = stopButton()->parentWidget();
    QWidget* atStopsPlace = column->childAt(stopButton()->geometry().center());
    ASSERT_EQ(atStopsPlace, control<QPushButton>("cmdStart"));
    QTest::mouseClick(atStopsPlace, Qt::LeftButton);
    EXPECT_EQ(sim.frames().size(), 1);
    EXPECT_FALSE(messageLog().contains("Aborted via STOP"));
    EXPECT_EQ(messageLog().count("Start was not run"), 1) << messageLog().toStdString();

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sinceRun.elapsed() >= 1200; }, kl::test::GenerousWaitMs));
    QTest::mouseClick(atStopsPlace, Qt::LeftButton);
    // Only a machine so slow that the click came past the rest may see it start.
    if (sinceRun.elapsed() < 2500) {
        EXPECT_EQ(sim.frames().size(), 1);
    }

    EXPECT_TRUE(kl::test::waitGenerously([&] {
        QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);
        return sim.frames().size() == 2;
    }));
}

// A command-line run shown with "/S" uncovers STOP in its window, with Settings and Exit
// disabled as in a run of the dashboard's own, and STOP ends it before the next clock.
TEST_F(FrmCommsTest, ARunShownWithSlashSShowsStop) {
    ASSERT_TRUE(startSim(
        R"({"replies": {"STA": [{"payload": "Online~Idle~Mains OK~Battery OK", "delayMs": 1500}]}})",
        3));
    writeSite();
    ASSERT_TRUE(load());
    showWindow();
    bool stopUncovered = false;
    bool settingsEnabled = true;
    bool exitEnabled = true;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (sim.frames().isEmpty())
            return;
        watcher.stop();
        stopUncovered = stopButton()->isVisible() && !control<QPushButton>("cmdStart")->isVisible();
        settingsEnabled = control<QPushButton>("cmdMaintenance")->isEnabled();
        exitEnabled = control<QPushButton>("cmdCloseSettings")->isEnabled();
        QTest::mouseClick(stopButton(), Qt::LeftButton);
    });
    watcher.start(10);
    EXPECT_EQ(dashboard->runCommandLine("STATUS /S"), kl::comms::CommandLineExit::CommandFailed);
    EXPECT_TRUE(stopUncovered);
    EXPECT_FALSE(settingsEnabled);
    EXPECT_FALSE(exitEnabled);
    EXPECT_EQ(sim.frames().size(), 1);
}

// A download run from the command line with "/S" shows what runs: the command list highlights
// the download, not the list's first command, and the progress names the site's only clock as
// a dashboard run names each. The status bar offers no Ctrl+Q, which asks no one in such a run.
TEST_F(FrmCommsTest, ADownloadShownWithSlashSShowsItsCommandAndClock) {
    site.commandProfile = "0,T~1,F~2,F~3,F~4,F~5,F~6,F~7,T";
    open(R"({"site": "0001", "clock": "0001",
             "clockings": ["0001.0001,I,2002,02/03/2026,08:00:00,,,,,,"]})",
         1);
    auto* commands = control<QListWidget>("lstCommand");
    ASSERT_EQ(commands->currentItem()->text(), "Poll Time Clock");
    auto* quitKey = control<QLabel>("FooterBarPanel3");
    ASSERT_TRUE(quitKey->isVisible());
    QStringList seen;
    QObject::connect(&comms->engine().progress(), &kl::comms::DashboardProgress::changed,
                     window.get(), [&] {
                         const QListWidgetItem* shown = commands->currentItem();
                         seen << (shown ? shown->text() : QString("none")) + " | " +
                                     control<QLabel>("lblProgress")->text() +
                                     (quitKey->isVisible() ? " | Ctrl+Q (Quit)" : "");
                     });

    EXPECT_EQ(dashboard->runCommandLine("RTVWITHCLEAR /S"), kl::comms::CommandLineExit::Done);
    EXPECT_TRUE(seen.contains("Download Clockings | Clock 1 of 1 (1.1)Clock 1"))
        << seen.join('\n').toStdString();
    EXPECT_EQ(data("Transactions.txt").count("2002"), 1);
}

// A message-log line wider than the log wraps at its edge, so that its end, which says what to
// do, can be read.
TEST_F(FrmCommsTest, AMessageLogLineWiderThanTheLogWraps) {
    open({}, 1);
    const QString line = "Start was not run: it takes no click just after a run ends, as a click "
                         "meant for STOP lands there. Click Start again to run the command.";
    kl::state::subShowProgressInfo(app, line, false);
    ASSERT_TRUE(messageLog().contains(line));
    auto* log = control<QPlainTextEdit>("txtCurrentProgressInfo");
    ASSERT_GT(log->fontMetrics().horizontalAdvance(line), log->viewport()->width());
    const QTextBlock shown = log->document()->findBlock(log->toPlainText().indexOf(line));
    const QRectF place = log->document()->documentLayout()->blockBoundingRect(shown);
    EXPECT_LE(place.width(), log->viewport()->width());
    EXPECT_GT(place.height(), 1.5 * log->fontMetrics().lineSpacing());
}

// A clock that serves its clockings again after they were saved has them left out as its
// pending record says: the window's message log and summary give the count in the command line's
// words, not only "Done".
TEST_F(FrmCommsTest, ClockingsLeftOutAsSavedBeforeAreCountedInTheWindow) {
    const QByteArray scenario = R"({"site": "0001", "clock": "0001", "clockings": [
        "0001.0001,I,2002,02/03/2026,08:00:00,,,,,,",
        "0001.0001,I,2002,02/03/2026,08:01:00,,,,,,",
        "0001.0001,O,2002,02/03/2026,17:00:00,,,,,,"]})";
    site.commandProfile = "0,F~1,F~2,F~3,F~4,F~5,F~6,F~7,T";
    open(scenario, 1);
    highlight("Download Clockings");
    QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);
    EXPECT_FALSE(messageLog().contains("left out as saved before"));

    kl::test::LegacyClockSim again;
    ASSERT_TRUE(again.start(scenario)) << again.errorText().toStdString();
    app.ClockTable[0].RemotePort = QString::number(again.port());
    EXPECT_TRUE(kl::test::waitGenerously([&] {
        QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);
        return !again.frames().isEmpty();
    }));

    EXPECT_EQ(folder.readFile("Data/Transactions.txt").count("2002"), 3);
    EXPECT_TRUE(messageLog().contains(
        "Clock # 1.1 - 3 clockings left out as saved before: the clock's pending record in the "
        "program folder holds them"))
        << messageLog().toStdString();
    EXPECT_EQ(control<QLabel>("lblProgress")->text(), "Done, 3 clockings left out as saved before");
}

TEST_F(FrmCommsTest, CtrlQAsksAndNoKeepsTheProgramRunning) {
    open();
    dialogs.queueAnswer(MsgBoxAnswer::No);
    QTest::keyClick(control<QListWidget>("lstCommand"), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, "Are you sure you want to exit application?");
    EXPECT_EQ(dialogs.asked()[0].title, "Quit Kestrelink");
    EXPECT_TRUE(ended->isEmpty());
    EXPECT_TRUE(window->isVisible());

    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    QTest::keyClick(control<QPushButton>("cmdStart"), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(ended->size(), 1);
    EXPECT_EQ(ended->first().first().toInt(), 0);
}

// Ctrl+Q during a run: the exit waits for the run to stop, in a box that has nothing to press,
// and the window shows nothing ready to click meanwhile; the program ends once the run returns.
TEST_F(FrmCommsTest, AnExitWaitingForARunLeavesNothingThatLooksReady) {
    open(
        R"({"replies": {"STA": [{"payload": "Online~Idle~Mains OK~Battery OK", "delayMs": 1500}]}})",
        1);
    highlight("Get Status");
    QString boxText;
    QStringList boxButtons;
    QStringList enabled;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (sim.frames().isEmpty())
            return;
        watcher.stop();
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        QTest::keyClick(control<QListWidget>("lstCommand"), Qt::Key_Q, Qt::ControlModifier);
        auto* box = window->findChild<QMessageBox*>("exitWaitBox");
        if (!box || !box->isVisible())
            return;
        boxText = box->text();
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
            if (button->isVisible())
                boxButtons << button->text();
        for (const char* name : {"cmdStart", "cmdMaintenance", "cmdCloseSettings", "butStdApp"})
            if (control<QPushButton>(name)->isVisible() && control<QPushButton>(name)->isEnabled())
                enabled << name;
    });
    watcher.start(10);
    QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);

    EXPECT_EQ(boxText, "Waiting for the work under way to stop: Kestrelink closes once it has");
    EXPECT_EQ(boxButtons, QStringList());
    EXPECT_EQ(enabled, QStringList());
    EXPECT_TRUE(kl::test::waitGenerously([&] { return ended->count() == 1; }));
}

// Ctrl+M and Ctrl+Q work on the dashboard alone: the footer shows them while it is shown, and
// not while a window stands in its place, where Ctrl+Q does nothing.
TEST_F(FrmCommsTest, TheFooterShowsTheDashboardsKeysOnlyWhereTheyWork) {
    open();
    const auto keysShown = [&] {
        return QList<bool>{control<QLabel>("FooterBarPanel2")->isVisible(),
                           control<QLabel>("FooterBarPanel3")->isVisible()};
    };
    EXPECT_EQ(keysShown(), QList<bool>({true, true}));

    // As the settings windows open: in the dashboard's place, the dashboard hidden.
    auto* other = new QLineEdit;
    window->addChildWindow(other);
    control<QWidget>("frmComms")->hide();
    other->show();
    EXPECT_EQ(keysShown(), QList<bool>({false, false}));
    QTest::keyClick(other, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.asked().empty());

    other->hide();
    control<QWidget>("frmComms")->show();
    EXPECT_EQ(keysShown(), QList<bool>({true, true}));
}

TEST_F(FrmCommsTest, EnterAnywhereOpensSettings) {
    open();
    QTest::keyClick(control<QComboBox>("cmbWhatClocks"), Qt::Key_Return);
    EXPECT_TRUE(neighbours.calls.contains("subFormStartMaintenance"));
    EXPECT_TRUE(app.flags.StopRequested);
}

TEST_F(FrmCommsTest, TheExitButtonEndsTheProgramWithoutAQuestion) {
    open();
    QTest::mouseClick(control<QPushButton>("cmdCloseSettings"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.asked().empty());
    ASSERT_EQ(ended->size(), 1);
}

TEST_F(FrmCommsTest, ClosingTheMainWindowUnloadsTheDashboard) {
    open();
    window->close();
    EXPECT_EQ(ended->size(), 1);
}

TEST_F(FrmCommsTest, AMissingExportFolderBlinksThePathWarningWithItsNameAsTooltip) {
    site.moreData = {"TransFileFormat1=CSV", "ClockImportExportDir1=" + folder.filePath("Gone")};
    open();
    auto* path = control<QLabel>("imgPath");
    auto* warning = control<QLabel>("imgPathWarning");
    EXPECT_EQ(warning->toolTip(), "Export path is not valid!");
    ASSERT_TRUE(QTest::qWaitFor([&] { return path->isVisible(); }, kl::test::GenerousWaitMs));
    EXPECT_EQ(warning->toolTip(), "Export directory problem has been detected! [On Alternate(1)]");
    const bool shown = warning->isVisible();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return warning->isVisible() != shown; }, kl::test::GenerousWaitMs));
    EXPECT_TRUE(control<QLabel>("imgCloud")->isVisible());
    EXPECT_FALSE(control<QLabel>("imgDataBase")->isVisible());
}

// How long this thread has existed in wall time, less the time it waited for a processor
// that other programs held (the kernel's run-queue wait): the time our own work and our own
// waits took, on a busy machine as on an idle one. Blocking in a file's sync or a socket
// counts; being pushed aside by another process does not.
std::chrono::microseconds ownWallTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::chrono::nanoseconds runQueueWait{};
    std::ifstream schedstat("/proc/thread-self/schedstat");
    long long onProcessor = 0;
    long long waiting = 0;
    if (schedstat >> onProcessor >> waiting)
        runQueueWait = std::chrono::nanoseconds(waiting);
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) - runQueueWait);
}

TEST_F(FrmCommsTest, TheScheduleTicksShowTheTimeTheBlinkingBannerAndTheCountdowns) {
    kl::test::PinnedClock pinned{QDateTime(QDate(2022, 3, 5), QTime(8, 1, 2))};
    site.repeatEnabled = true;
    site.moreData = {"RepeatOptions=13", "RepeatMin=2", "RepeatEvents=13",
                     "RepeatProfileEnabled0=True", "RepeatProfileTime0=17:00"};
    open({}, 1);
    kl::scheduler::AlarmMailer mailer{app};
    kl::scheduler::AlarmNotification alarm{app, mailer, comms->runFiles()};
    kl::test::NoSequences sequences;
    kl::scheduler::RepeatSchedule schedule{app, sequences, neighbours, alarm};
    window->attachRepeatSchedule(schedule);
    window->findChild<kl::windows::frmComms*>()->attachRepeatSchedule(schedule);

    schedule.tmrSystem_Timer();
    schedule.tmrFlash_Timer();
    EXPECT_EQ(control<QLabel>("FooterBarPanel4")->text(), "Sat  Mar 5 2022 08:01:02");
    EXPECT_EQ(control<QLabel>("lblRepeatEnabled")->text(), "Repeat Enabled");
    EXPECT_TRUE(control<QLabel>("lblRepeatEnabled")->isVisible());
    EXPECT_EQ(control<QLineEdit>("txtPeriodicTime")->text(), "2min");
    EXPECT_EQ(control<QLineEdit>("txtDailyEventTime")->text(), "17:00");

    pinned.advance(std::chrono::seconds(61));
    schedule.tmrSystem_Timer();
    schedule.tmrFlash_Timer();
    EXPECT_EQ(control<QLabel>("FooterBarPanel4")->text(), "Sat  Mar 5 2022 08:02:03");
    EXPECT_FALSE(control<QLabel>("lblRepeatEnabled")->isVisible());
    EXPECT_EQ(control<QLineEdit>("txtPeriodicTime")->text(), "59sec");
}

// Closing the window in repeat mode mails the closure; while a mail server that never answers
// holds the exit, a box says what the exit waits for and the longest it will, and the program's
// events keep running.
TEST_F(FrmCommsTest, AnExitThatWaitsForTheClosureMailSaysWhatItWaitsFor) {
    std::optional<kl::test::SmtpSink> server(std::in_place);
    QString failure;
    ASSERT_TRUE(server->start(failure, true)) << failure.toStdString();
    site.repeatEnabled = true;
    site.emailNotificationEnabled = true;
    site.moreData << "EmailServerName=127.0.0.1"
                  << "EmailServerPort=" + QString::number(server->port()) << "EmailFrom=alarm@site"
                  << "EmailTo0=ops@x"
                  << "EmailToEnabled0=True";
    ASSERT_TRUE(startSim({}, 1));
    writeSite();
    kl::test::NoRunLog runLog;
    kl::scheduler::AlarmMailer mailer{app};
    kl::scheduler::AlarmNotification alarm{app, mailer, runLog};
    kl::test::NoSequences sequences;
    kl::scheduler::RepeatSchedule schedule{app, sequences, neighbours, alarm};
    kl::scheduler::AlarmSchedulerPort scheduler{app, alarm, schedule};
    ASSERT_TRUE(load(&scheduler));
    ASSERT_NO_FATAL_FAILURE(showWindow());

    QString shownWhileWaiting;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = window->findChild<QMessageBox*>("exitWaitBox");
        if (!box || !box->isVisible() || server->heldMails() == 0)
            return;
        watch.stop();
        shownWhileWaiting = box->text();
        server.reset(); // the server goes away: the mail ends without an answer
    });
    watch.start(10);
    window->close();

    EXPECT_EQ(shownWhileWaiting, "Waiting for the closure mail to 127.0.0.1 (at most 30 s)");
    EXPECT_FALSE(server.has_value()) << "the exit ended before the mail waited";
    EXPECT_EQ(ended->count(), 1);
}

// The box says at once what the exit waits for and for how long at most; Settings clicked
// meanwhile brings the box to the front and opens nothing; once the bound has passed the
// statement is cancelled and the program ends.
TEST_F(FrmCommsTest, AnExitDuringAHeldDatabaseStatementSaysSoAtOnceAndEndsWithinItsBound) {
    HeldStatementExit seen;
    ASSERT_NO_FATAL_FAILURE(
        exitDuringAHeldStatement("klexitwait", std::chrono::seconds(2), 1, seen));

    EXPECT_EQ(seen.shownAtOnce, "Waiting for the database link to end its statement (at most 2 s)");
    EXPECT_FALSE(seen.settingsOpened);
    EXPECT_GE(seen.endedAfterMs, 2000);
    EXPECT_LT(seen.endedAfterMs, 2000 + 5000);
}

// The number the box shows is the whole of the exit's wait: the machines stop once the
// statement is cancelled, without waiting for a tick of theirs that is far off.
TEST_F(FrmCommsTest, AnExitDuringAHeldDatabaseStatementEndsWithinTheTimeTheBoxShows) {
    HeldStatementExit seen;
    ASSERT_NO_FATAL_FAILURE(
        exitDuringAHeldStatement("klexitbound", std::chrono::seconds(2), 60000, seen));

    const QRegularExpressionMatch shown =
        QRegularExpression(R"(\(at most (\d+) s\))").match(seen.shownAtOnce);
    ASSERT_TRUE(shown.hasMatch()) << seen.shownAtOnce.toStdString();
    // For the cancel's round trip to the server and the clean-up after it.
    constexpr qint64 MachineMarginMs = 1000;
    EXPECT_LE(seen.endedAfterMs, shown.captured(1).toLongLong() * 1000 + MachineMarginMs);
}

TEST_F(FrmCommsTest, TheWindowStaysResponsiveDuringALongDownload) {
    if (!std::ifstream("/proc/thread-self/schedstat"))
        GTEST_SKIP() << "the kernel keeps no scheduling statistics (/proc/thread-self/schedstat)";
    QStringList clockings;
    for (int i = 0; i < 5000; ++i)
        clockings << QString("\"0001.0001,%1,%2,02/03/2026,%3,,,,,,\"")
                         .arg(i % 2 ? "O" : "I")
                         .arg(1000 + i % 300)
                         .arg(QTime(6, 0).addSecs(i * 7).toString("HH:mm:ss"));
    site.commandProfile = "0,F~1,F~2,F~3,F~4,F~5,F~6,F~7,T";
    open(QString(R"({"clockingsPerBlock": 20, "clockings": [%1]})")
             .arg(clockings.join(','))
             .toLatin1(),
         1);

    // Render the whole window once first: the first paint loads fonts and styles, a one-off
    // cost of starting the program rather than of the download.
    control<QWidget>("frmComms")->window()->grab();
    QCoreApplication::processEvents();

    std::chrono::microseconds lastTurn{};
    std::vector<std::chrono::microseconds> stretches;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const std::chrono::microseconds now = ownWallTime();
        stretches.push_back(now - lastTurn);
        lastTurn = now;
    });
    heartbeat.start(1);
    lastTurn = ownWallTime();
    QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);
    stretches.push_back(ownWallTime() - lastTurn);
    heartbeat.stop();

    EXPECT_EQ(folder.readFile("Data/Transactions.txt").count("\r\n"), 5000);
    EXPECT_GE(sim.frames().size(), 250);
    // How many turns a download gives depends on the machine's speed; that events turned at all
    // while it went is what matters here, and how long each stretch without them lasted.
    ASSERT_GE(stretches.size(), 2u) << "events never ran while the download went";
    const auto longest = std::max_element(stretches.begin(), stretches.end());
    EXPECT_LT(*longest, std::chrono::milliseconds(50))
        << "longest stretch " << longest->count() << " us over " << stretches.size() << " turns";
}

// A legacy clock whose link breaks off, or whose status reply is a bare ACK, is named in the
// run's summary with what happened, not as a clock that refused.
TEST_F(FrmCommsTest, TheSummarySaysHowALegacyClocksLinkFailed) {
    const struct {
        const char* name;
        const char* replies;
        const char* reason;
    } cases[] = {
        {"reset", R"({"reset": true})", "the connection was reset before an answer came"},
        {"bare ACK", R"({"payload": "ACK"})", "the clock answered ACK where its status belongs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.stop();
        site.clocks.clear();
        window.reset();
        open(QString(R"({"replies": {"STA": [%1]}})").arg(c.replies).toLatin1(), 1);
        highlight("Get Status");
        QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);
        QTRY_COMPARE(control<QLabel>("lblProgress")->text(),
                     QString("Done, 1 clock not carried out: 1.1: ") + c.reason);
    }
}

// A run's summary names each clock not carried out and why; the narrow progress frame shows
// it whole, wrapped, and its tooltip holds it too.
TEST_F(FrmCommsTest, TheRunSummaryIsShownWhole) {
    open();
    const QString summary =
        "Done, 2 clocks not carried out: 1.3: Forbidden (the clock refused the user name or "
        "password); 1.4: the host name gate.example.test was not found";
    comms->engine().progress().subUpdateProgress(summary, 0, 1, 1);
    auto* label = control<QLabel>("lblProgress");
    QTRY_VERIFY(label->text() == summary);
    QTRY_VERIFY(label->isVisible());
    EXPECT_EQ(label->toolTip(), summary);
    const bool whole = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                         : label->sizeHint().width() <= label->width();
    EXPECT_TRUE(whole) << label->width() << "x" << label->height();
}

// Every control that is shown has at least the room it asks for and lies inside its parent,
// and shown siblings do not overlap, at the window's first size.
TEST_F(FrmCommsTest, NothingShownIsClippedOrOverlapping) {
    open();
    auto* dashboard = control<QWidget>("frmComms");
    const auto shown = [](QWidget* w) {
        return w->isVisibleTo(w->window());
    };
    for (QWidget* widget : dashboard->findChildren<QWidget*>()) {
        if (!shown(widget) || !widget->parentWidget() || widget->objectName().isEmpty())
            continue;
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_GE(widget->width(), widget->minimumSizeHint().width());
        EXPECT_GE(widget->height(), widget->minimumSizeHint().height());
        EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()));
        for (QWidget* sibling : widget->parentWidget()->findChildren<QWidget*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            if (sibling == widget || !shown(sibling) || sibling->objectName().isEmpty())
                continue;
            // STOP lies under Start on purpose.
            if (QSet<QString>{widget->objectName(), sibling->objectName()} ==
                QSet<QString>{"cmdStart", "butStdApp"})
                continue;
            EXPECT_FALSE(widget->geometry().intersects(sibling->geometry()))
                << sibling->objectName().toStdString();
        }
    }
}

} // namespace
