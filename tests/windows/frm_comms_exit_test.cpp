// The dashboard window's exit: Ctrl+Q, the Exit button and closing the main window, and the
// box that says what an exit waits for.
#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "frm_comms_fixture.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_scheduler_port.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_schedule.h"
#include "support/smtp_sink.h"

namespace {

using kl::platform::MsgBoxAnswer;
using kl::test::FrmCommsTest;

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

// Closing the window in repeat mode mails the closure; while a mail server that never answers
// holds the exit, a box says what the exit waits for and the longest it will, and the program's
// events keep running.
TEST_F(FrmCommsTest, AnExitThatWaitsForTheClosureMailSaysWhatItWaitsFor) {
    std::optional<kl::test::SmtpSink> server(std::in_place);
    QString failure;
    ASSERT_TRUE(server->start(failure, kl::test::SmtpSink::Mode::Silent)) << failure.toStdString();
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

} // namespace
