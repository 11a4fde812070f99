// The dashboard's exit: Ctrl+Q asks first, the Exit button leaves at once, the closure is mailed
// when the schedule and the mail are both on, and the worker the dashboard loaded is stopped.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "settings/ini_access.h"
#include "support/dashboard_fixture.h"
#include "support/pinned_clock.h"

namespace {

using kl::platform::MsgBoxAnswer;
using DashboardTest = kl::test::DashboardFixture;

// Two passes through one dialog: No must leave the dashboard loaded and nothing ended, then Yes
// must record exactly one end whose first value is 0.
TEST_F(DashboardTest, CtrlQAsksFirstAndNoKeepsTheProgramRunning) {
    writeSite();
    ASSERT_TRUE(load());
    dialogs.queueAnswer(MsgBoxAnswer::No);
    dashboard->askToExit();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, "Are you sure you want to exit application?");
    EXPECT_EQ(dialogs.asked()[0].title, "Quit Kestrelink");
    // Yes and No, the question icon, No as the default.
    EXPECT_EQ(dialogs.asked()[0].style, 4 + 32 + 256);
    EXPECT_TRUE(ended->isEmpty());
    EXPECT_FALSE(dashboard->unloaded());

    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dashboard->askToExit();
    ASSERT_EQ(ended->size(), 1);
    EXPECT_EQ(ended->first().first().toInt(), 0);
}

// In repeat mode a Yes must set both RepeatOnHold and StopRequested, so the schedule is held and
// the running pass stopped, and still end once.
TEST_F(DashboardTest, CtrlQInRepeatModeStopsAndHoldsTheScheduleBeforeTheExit) {
    site.repeatEnabled = true;
    writeSite();
    ASSERT_TRUE(load());
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dashboard->askToExit();
    EXPECT_TRUE(app.flags.RepeatOnHold);
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_EQ(ended->size(), 1);
}

TEST_F(DashboardTest, TheExitButtonLeavesAtOnceWithoutAQuestionAndSavesTheSettings) {
    writeSite();
    ASSERT_TRUE(load());
    // A width changed after load must be found in the DETAILS section of the ini, which shows the
    // Exit button writes the settings as it leaves.
    app.settings.AppWidth = 15000;
    dashboard->cmdCloseSettings_Click();
    EXPECT_TRUE(dialogs.asked().empty());
    ASSERT_EQ(ended->size(), 1);
    EXPECT_EQ(kl::settings::strGetIniFileDetail(app, "DETAILS", "AppWidth"), "15000");
    // A second unload (the main window's close after the Exit button) changes nothing.
    dashboard->unload();
    EXPECT_EQ(ended->size(), 1);
}

// One row per switch combination: repeat and mail set the site's schedule and mail switches, and
// mailSent is whether the closure mail is expected.
struct ClosureCase {
    const char* name;
    bool repeat;
    bool mail;
    bool mailSent;
};

void PrintTo(const ClosureCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosureAlarm : public DashboardTest, public ::testing::WithParamInterface<ClosureCase> {};

INSTANTIATE_TEST_SUITE_P(Exit, ClosureAlarm,
                         ::testing::Values(ClosureCase{"RepeatAndMail", true, true, true},
                                           ClosureCase{"RepeatOnly", true, false, false},
                                           ClosureCase{"MailOnly", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ClosureAlarm, IsMailedOnlyWhenTheScheduleAndTheMailAreBothOn) {
    // The pinned time is what the mail body quotes, as hours:minutes then day/month/year: 17:45
    // 11/03/2026.
    kl::test::PinnedClock pinned{QDateTime(QDate(2026, 3, 11), QTime(17, 45, 30))};
    site.repeatEnabled = GetParam().repeat;
    site.emailNotificationEnabled = GetParam().mail;
    writeSite();
    ASSERT_TRUE(load());
    // This panel call is the test's way to the exit; exactly one end must be recorded before the
    // mail is checked.
    dashboard->subOpenPanel(2);
    ASSERT_EQ(ended->size(), 1);
    const QString mail =
        "subSendEmailNotification: WARNING NOTIFICATION: Kestrelink has been closed";
    EXPECT_EQ(neighbours.calls.contains(mail), GetParam().mailSent);
    if (GetParam().mailSent) {
        EXPECT_EQ(neighbours.mailBody, "Kestrelink has been closed at 17:45 11/03/2026\r\n");
        EXPECT_TRUE(app.messageLog.text().contains(
            "Sending Immediate Email Alarm Notification of Kestrelink Closure"));
    }
}

TEST_F(DashboardTest, TheExitStopsTheWorkerThatTheDashboardLoaded) {
    // An enabled external database of this connection type gives the dashboard a worker to load;
    // the calls must be exactly the load, then the kill on exit, in that order.
    site.moreSections = {"[EXTERNAL_DATABASE_DETAILS]", "Enabled=1", "ConnectionType=TempovantV3"};
    writeSite();
    ASSERT_TRUE(load());
    dashboard->startDashboardMode();
    dashboard->cmdCloseSettings_Click();
    EXPECT_EQ(neighbours.calls.filter(QRegularExpression("Worker|ExtDataBase")),
              QStringList({"loadWorker", "subKillExtDataBase"}));
}

// A command-line run loads no worker, so its exit waits for none and always ends.
TEST_F(DashboardTest, ACommandLineRunNeverWaitsForAWorkerItDidNotLoad) {
    // Same section as above, but the run is a command line with keyword FOO: no worker or
    // ExtDataBase call may be recorded, and exactly one end must still follow.
    site.moreSections = {"[EXTERNAL_DATABASE_DETAILS]", "Enabled=1", "ConnectionType=TempovantV3"};
    writeSite();
    ASSERT_TRUE(load());
    dashboard->runCommandLine("FOO");
    EXPECT_TRUE(neighbours.calls.filter(QRegularExpression("Worker|ExtDataBase")).isEmpty());
    EXPECT_EQ(ended->size(), 1);
}

} // namespace
