// The dashboard window's runs: the commands and clocks it offers, Start and STOP, a run shown
// from the command line, and what its message log and summary say.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTextBlock>

#include "comms/command_line_exit.h"
#include "device_common/clocking_download.h"
#include "frm_comms_fixture.h"

namespace {

using kl::test::FrmCommsTest;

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
    EXPECT_TRUE(seen.contains("Download Clockings | Clock 1 of 1 (1.1) Clock 1"))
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
// pending record says: the window's message log gives the count in the command line's words, not
// only "Done". Its end transaction was acknowledged, so the summary says it was not cleared.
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
    const QString summary = control<QLabel>("lblProgress")->text();
    EXPECT_TRUE(summary.startsWith("Done, 1 clock not carried out: ") &&
                summary.contains(kl::device_common::KeptWhatItCleared))
        << summary.toStdString();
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

} // namespace
