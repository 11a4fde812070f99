#include <functional>

#include "clock_service/service_command.h"
#include "comms/comms_engine.h"
#include "external_db/external_db_worker.h"
#include "model/command_code.h"
#include "r7_site_fixture.h"
#include "settings_tools/menu_keys.h"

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
    std::function<void(comms::Dashboard&, comms::CommsEngine&, state::AppContext&)> start;
};

void PrintTo(const SecondStartCase& c, std::ostream* os) {
    *os << c.name;
}

class SecondStartWhileARequestWaits : public R7ReentryTest,
                                      public ::testing::WithParamInterface<SecondStartCase> {};

settings_tools::ClockCommandRunner runnerOf(comms::CommsEngine& engine) {
    return [&engine](qint16 clockIndex, model::CommandCode command) {
        return engine.subNewStartCommsToClkOnList(clockIndex, command, 0);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Starts, SecondStartWhileARequestWaits,
    ::testing::Values(
        SecondStartCase{"CommandListDoubleClick",
                        [](comms::Dashboard& dashboard, comms::CommsEngine&, state::AppContext&) {
                            dashboard.lstCommand_DblClick();
                        }},
        // The clock window's service buttons and the users window's runs.
        SecondStartCase{"WindowRun",
                        [](comms::Dashboard&, comms::CommsEngine& engine, state::AppContext&) {
                            engine.subNewStartCommsToClkOnList(0, Command::Poll, 0);
                        }},
        SecondStartCase{"ServiceCommand",
                        [](comms::Dashboard&, comms::CommsEngine& engine, state::AppContext& app) {
                            EXPECT_FALSE(clock_service::blnRunClockCommand(app, runnerOf(engine), 0,
                                                                           Command::Poll));
                        }},
        // It would read the settings back into the clock table the waiting run talks to.
        SecondStartCase{
            "MenuKeyUpload",
            [](comms::Dashboard&, comms::CommsEngine& engine, state::AppContext& app) {
                EXPECT_EQ(settings_tools::subUploadMenuKeysToClocks(app, runnerOf(engine)).enabled,
                          0);
            }},
        SecondStartCase{"RepeatSequenceStart",
                        [](comms::Dashboard&, comms::CommsEngine& engine, state::AppContext&) {
                            engine.subStartRepeatComms(0, Command::Poll);
                        }},
        SecondStartCase{"DatabaseWorkerLoadNow",
                        [](comms::Dashboard&, comms::CommsEngine&, state::AppContext& app) {
                            external_db::ExternalDbWorker worker(app);
                            const qint32 before = worker.loadClockings().state();
                            worker.cmdTimerLoadClockings_Click();
                            EXPECT_EQ(worker.loadClockings().state(), before);
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// A second start of any kind runs nothing and leaves the running command busy: the clock is
// asked once, the command ends as it would have, and no run is left busy.
TEST_P(SecondStartWhileARequestWaits, RunsNothingAndTheClockIsPolledOnce) {
    ASSERT_TRUE(loadWithAHeldBackPoll());
    bool busyAfterTheStart = false;
    whileThePollWaits([&] {
        GetParam().start(*dashboard, comms->engine(), app);
        busyAfterTheStart = app.flags.CommsBusy;
    });
    dashboard->cmdStart_Click();
    EXPECT_TRUE(eventCameWhileBusy);
    EXPECT_TRUE(busyAfterTheStart);
    EXPECT_EQ(r7.journal().size(), 1);
    EXPECT_EQ(polls(), 1);
    EXPECT_TRUE(app.messageLog.text().contains("Poll Request"))
        << app.messageLog.text().toStdString();
    EXPECT_FALSE(app.flags.CommsBusy);
    EXPECT_FALSE(comms->engine().runUnderWay());
}

class DownloadWhileAPageWaits : public R7ReentryTest {
protected:
    // Thirty clockings on the clock, whose first page is listed at once and reaches the program
    // only after a delay, and the dashboard on the download that clears them.
    bool loadWithAHeldBackPage() {
        const QJsonObject heldBack{{"delayAnswer", 3}, {"times", 1}};
        if (!startR7Clock({{"user", ""},
                           {"password", ""},
                           {"clockings", numberedClockings(30)},
                           {"faults", QJsonObject{{"GET /API/Clockings", heldBack}}}}))
            return false;
        writeSite();
        if (!load())
            return false;
        const auto& entries = dashboard->commandEntries();
        for (qsizetype row = 0; row < entries.size(); ++row) {
            if (entries[row].Code == Command::DownloadWithClear) {
                dashboard->setHighlightedCommand(row);
                return true;
            }
        }
        ADD_FAILURE() << "the command list offers no download";
        return false;
    }
};

// Double-clicks while a page is on its way start no second download inside the first: each
// clocking is written once and the clock cleared once.
TEST_F(DownloadWhileAPageWaits, TwoDoubleClicksLeaveOneLinePerClocking) {
    ASSERT_TRUE(loadWithAHeldBackPage());
    whileARequestWaits("/API/Clockings", [&] {
        dashboard->lstCommand_DblClick();
        dashboard->lstCommand_DblClick();
    });
    dashboard->lstCommand_DblClick();
    EXPECT_TRUE(eventCameWhileBusy);
    EXPECT_EQ(dataLines("Transactions.txt").size(), 30);
    EXPECT_EQ(requests("/API/Clockings", "DELETE"), 1);
    EXPECT_FALSE(app.flags.CommsBusy);
}

// STOP holds: a double-click after it does not clear it, so the page on its way is abandoned,
// nothing is written and the clock keeps its clockings.
TEST_F(DownloadWhileAPageWaits, StopThenADoubleClickLeavesTheClockUncleared) {
    ASSERT_TRUE(loadWithAHeldBackPage());
    whileARequestWaits("/API/Clockings", [&] {
        dashboard->butStdApp_Click(comms::Dashboard::StopButtonIndex);
        dashboard->lstCommand_DblClick();
    });
    dashboard->lstCommand_DblClick();
    EXPECT_TRUE(eventCameWhileBusy);
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_EQ(requests("/API/Clockings", "DELETE"), 0);
    EXPECT_TRUE(dataLines("Transactions.txt").isEmpty());
    EXPECT_TRUE(auditLog().contains("**** Aborted via STOP !!!****"));
}

} // namespace
} // namespace kl::test
