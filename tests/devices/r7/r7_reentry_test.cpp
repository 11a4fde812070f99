#include <functional>

#include "comms/comms_engine.h"
#include "devices/r7/r7_site_fixture.h"
#include "model/command_code.h"

namespace kl::test {
namespace {

using platform::MsgBoxAnswer;
namespace Command = model::Command;

// Every case below posts one event while a poll of the R7-series clock waits for its
// answer, the event loop turning inside the run.
using R7ReentryTest = R7SiteTest;

// The repeat schedule as a test drives it: when `due`, its tick starts the poll on clock 0 the
// way a sequence does, and keeps what the run said.
class PollingSchedule final : public comms::RepeatSchedulerPort {
public:
    explicit PollingSchedule(state::AppContext& app) : m_app(app) {}

    void tmrSystem_Timer() override {}
    void tmrFlash_Timer() override {}
    void tmrRepeat_Timer() override {
        if (!due || !engine)
            return;
        due = false;
        engine->subStartRepeatComms(0, Command::Poll);
        ran = true;
        ranOk = m_app.run.LastResultOk;
    }
    void subArmWatchDog() override {}
    bool subSendEmailNotification(const QString&, const QString&) override { return true; }

    comms::CommsEngine* engine = nullptr;
    bool due = false;
    bool ran = false;
    bool ranOk = false;

private:
    state::AppContext& m_app;
};

// A sequence falling due while a command runs is neither lost nor run into the command: the
// tick leaves it for after the run, and then it reaches the clock.
TEST_F(R7ReentryTest, ARepeatTickWhileARequestWaitsRunsTheDueSequenceAfterTheRun) {
    PollingSchedule schedule(app);
    const QJsonObject heldBack{{"delay", 3}, {"times", 1}};
    ASSERT_TRUE(startR7Clock(
        {{"user", ""}, {"password", ""}, {"faults", QJsonObject{{"GET /API/Poll", heldBack}}}}));
    site.repeatEnabled = true;
    writeSite();
    ASSERT_TRUE(load(&schedule));
    schedule.engine = &comms->engine();
    dashboard->setHighlightedCommand(0);
    whileThePollWaits([&] { schedule.due = true; });
    dashboard->lstCommand_DblClick();
    EXPECT_TRUE(eventCameWhileBusy);
    EXPECT_FALSE(schedule.ran) << "the sequence started inside the running command";
    EXPECT_TRUE(app.messageLog.text().contains("Poll Request"))
        << app.messageLog.text().toStdString();

    ASSERT_TRUE(waitGenerously([&] { return schedule.ran; }));
    EXPECT_TRUE(schedule.ranOk);
    EXPECT_EQ(polls(), 2);
    EXPECT_FALSE(app.flags.CommsBusy);
}

// Enter asks for Settings during the run: the run is stopped at once, as always, but the
// settings windows, which read the settings file back into the clock table that the waiting
// run reads, open only once the run has returned.
TEST_F(R7ReentryTest, SettingsAskedWhileARequestWaitsOpenOnlyAfterTheRun) {
    ASSERT_TRUE(loadWithAHeldBackPoll());
    neighbours.windowsOpen = true;
    bool openedInsideTheRun = true;
    whileThePollWaits([&] {
        dashboard->cmdMaintenance_Click();
        openedInsideTheRun = neighbours.calls.contains("subFormStartMaintenance");
    });
    dashboard->cmdStart_Click();
    EXPECT_TRUE(eventCameWhileBusy);
    EXPECT_FALSE(openedInsideTheRun);
    EXPECT_TRUE(neighbours.calls.contains("subFormStartMaintenance"));
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_TRUE(app.flags.RepeatOnHold);
    EXPECT_TRUE(app.messageLog.text().contains("**** Aborted via Settings !!!****"));
    EXPECT_EQ(polls(), 1);

    // The hub closes: the settings are read back with no run on the stack, and the schedule
    // resumes.
    ASSERT_NE(neighbours.openSelection, nullptr);
    neighbours.openSelection->psubSelMade(true, 0, QString(), QString());
    EXPECT_FALSE(app.flags.RepeatOnHold);
    EXPECT_EQ(app.ClockTable.size(), 1u);
}

struct ExitCase {
    const char* name;
    std::function<void(kl::comms::Dashboard&, ScriptedDialogs&)> ask;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitWhileARequestWaits : public R7ReentryTest,
                               public ::testing::WithParamInterface<ExitCase> {};

INSTANTIATE_TEST_SUITE_P(
    Exit, ExitWhileARequestWaits,
    ::testing::Values(ExitCase{"CtrlQ",
                               [](comms::Dashboard& dashboard, ScriptedDialogs& dialogs) {
                                   dialogs.queueAnswer(MsgBoxAnswer::Yes);
                                   dashboard.askToExit();
                               }},
                      ExitCase{"ExitButton",
                               [](comms::Dashboard& dashboard, ScriptedDialogs&) {
                                   dashboard.cmdCloseSettings_Click();
                               }},
                      // What the main window's close button does.
                      ExitCase{"CloseButton",
                               [](comms::Dashboard& dashboard, ScriptedDialogs&) {
                                   dashboard.unload();
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// The exit stops the run at once, but its clean-up (which reads the settings back into the
// clock table and closes the serial port) and the end of the program wait until the run has
// given its clock's result and returned.
TEST_P(ExitWhileARequestWaits, StopsTheRunAndEndsTheProgramOnlyAfterItReturned) {
    ASSERT_TRUE(loadWithAHeldBackPoll());
    bool endedInsideTheRun = true;
    bool runOverAtTheEnd = false;
    QObject::connect(dashboard.get(), &comms::Dashboard::ended, [&] {
        runOverAtTheEnd = app.messageLog.text().contains("Clock # 1.1 - ") &&
                          !comms->engine().runUnderWay() && !app.flags.CommsBusy;
    });
    whileThePollWaits([&] {
        GetParam().ask(*dashboard, dialogs);
        endedInsideTheRun = !ended->isEmpty();
    });
    dashboard->cmdStart_Click();
    EXPECT_TRUE(eventCameWhileBusy);
    EXPECT_FALSE(endedInsideTheRun);
    ASSERT_EQ(ended->size(), 1);
    EXPECT_TRUE(runOverAtTheEnd) << app.messageLog.text().toStdString();
    EXPECT_TRUE(dashboard->unloaded());
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_TRUE(auditLog().contains("**** Aborted via Exit !!!****"));
    EXPECT_EQ(polls(), 1);
    EXPECT_FALSE(app.flags.CommsBusy);
}

struct SecondStartCase {
    const char* name;
    std::function<void(comms::Dashboard&, comms::CommsEngine&)> start;
};

void PrintTo(const SecondStartCase& c, std::ostream* os) {
    *os << c.name;
}

class SecondStartWhileARequestWaits : public R7ReentryTest,
                                      public ::testing::WithParamInterface<SecondStartCase> {};

INSTANTIATE_TEST_SUITE_P(
    Starts, SecondStartWhileARequestWaits,
    ::testing::Values(SecondStartCase{"CommandListDoubleClick",
                                      [](comms::Dashboard& dashboard, comms::CommsEngine&) {
                                          dashboard.lstCommand_DblClick();
                                      }},
                      // The clock window's service buttons and the users window's runs.
                      SecondStartCase{"WindowRun",
                                      [](comms::Dashboard&, comms::CommsEngine& engine) {
                                          engine.subNewStartCommsToClkOnList(0, Command::Poll, 0);
                                      }},
                      SecondStartCase{"RepeatSequenceStart",
                                      [](comms::Dashboard&, comms::CommsEngine& engine) {
                                          engine.subStartRepeatComms(0, Command::Poll);
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// A second start of any kind runs nothing: the clock is polled once, and no run is left busy.
TEST_P(SecondStartWhileARequestWaits, RunsNothingAndTheClockIsPolledOnce) {
    ASSERT_TRUE(loadWithAHeldBackPoll());
    whileThePollWaits([&] { GetParam().start(*dashboard, comms->engine()); });
    dashboard->cmdStart_Click();
    EXPECT_TRUE(eventCameWhileBusy);
    EXPECT_EQ(polls(), 1);
    EXPECT_FALSE(app.flags.CommsBusy);
    EXPECT_FALSE(comms->engine().runUnderWay());
}

} // namespace
} // namespace kl::test
