// What the dashboard window shows and how it answers: the export folder's warning, the
// schedule's ticks, its answers during a long download, and its layout.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "frm_comms_fixture.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_schedule.h"
#include "support/pinned_clock.h"

namespace {

using kl::test::FrmCommsTest;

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
