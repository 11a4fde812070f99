/*
 * Tests of the three start entries: subStartComms over the clock list, subStartRepeatComms for one
 * clock by index, and subNewStartCommsToClkOnList from the windows. Each test adds clocks that
 * point at the simulator and runs a command, then checks the progress labels, the addresses and
 * codes the simulator saw, the message boxes asked and the app flags. A test can replace the
 * handler for a command in `handlers` to choose the reply reading or the outgoing payload, and
 * this is how failures, stops and payloads are injected. Across the tests, every entry must leave
 * CommsBusy clear, however the run ended.
 */
#include "run_driver_fixture.h"

#include <QTimer>

namespace kl::test {
namespace {

using legacy::commands::DetailsDirection;
using model::CommandCode;

// Only 0001.0001 and 0001.0003 are contacted, and the label for 1.2 repeats "Clock 1 of 2", so the
// counter advances only for clocks that are served.
TEST_F(RunDriver, AllClocksServesTheEnabledOnesWithProgress) {
    ASSERT_TRUE(startSim());
    addThreeClocks(false);
    engine.subStartComms(GetStatus);
    EXPECT_EQ(progressLabels, QStringList({"Clock 1 of 2 (1.1) A", "Clock 1 of 2 (1.2) B",
                                           "Clock 2 of 2 (1.3) C", "Done"}));
    EXPECT_EQ(addressesSeen(), QStringList({"0001.0001", "0001.0003"}));
    EXPECT_EQ(codesSeen(), QStringList({"STA", "STA"}));
    EXPECT_FALSE(app.flags.CommsBusy);
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(RunDriver, TheEndOfARunCountsTheClocksThatDidNotCarryItOut) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    // Only clock 1.2 reads as Failed; the other two clocks keep the plain payload reading and
    // count as carried out.
    handlers[GetStatus] = [](const legacy::commands::HandlerContext&,
                             const legacy::link::ReplyInHand& in, DetailsDirection) {
        legacy::link::ReplyReading reading;
        reading.text = payloadOf(in.reply);
        if (in.command.clockLabel == "1.2")
            reading.meaning = legacy::link::ReplyMeaning::Failed;
        return reading;
    };
    engine.subStartComms(GetStatus);
    EXPECT_EQ(addressesSeen(), QStringList({"0001.0001", "0001.0002", "0001.0003"}));
    // The final label gives the count of clocks not carried out, then each clock's label and its
    // reason.
    EXPECT_EQ(progressLabels.constLast(), "Done, 1 clock not carried out: 1.2: the clock answered, "
                                          "but did not carry the command out");

    // The next run counts afresh.
    handlers.erase(GetStatus);
    // With the handler removed, every clock reads as carried out, so a count left over from the
    // earlier run would show here.
    engine.subStartComms(GetStatus);
    EXPECT_EQ(progressLabels.constLast(), "Done");
}

TEST_F(RunDriver, OneSelectedClockIsTheOnlyOneServed) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    // Index 2 is the third clock (0001.0003); the labels for all three list positions read "Clock
    // 1 of 1" and carry no clock name.
    selectClock(2);
    engine.subStartComms(GetStatus);
    EXPECT_EQ(progressLabels,
              QStringList({"Clock 1 of 1", "Clock 1 of 1", "Clock 1 of 1", "Done"}));
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0003"});
}

TEST_F(RunDriver, StopDuringTheFirstClockEndsTheList) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    handlers[GetStatus] = [this](const legacy::commands::HandlerContext&,
                                 const legacy::link::ReplyInHand& in, DetailsDirection) {
        legacy::link::ReplyReading reading;
        reading.text = payloadOf(in.reply);
        // The stop is set inside the first clock's reply, so the driver must check it before
        // moving on to the next clock.
        app.flags.StopRequested = true;
        return reading;
    };
    engine.subStartComms(GetStatus);
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0001"});
    // A stopped run ends with the plain "Done", with no count of the clocks left unreached.
    EXPECT_EQ(progressLabels.constLast(), "Done");
    EXPECT_FALSE(app.flags.CommsBusy);
}

// A start that comes from the events a waiting run lets run is refused and leaves the run as it
// was: it goes on to every clock, and the next start after it runs.
TEST_F(RunDriver, StartDuringARunIsRefusedAndTheRunGoesOn) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    bool startedAgain = false;
    bool busyAfterTheStart = false;
    handlers[GetStatus] = [&](const legacy::commands::HandlerContext&,
                              const legacy::link::ReplyInHand& in, DetailsDirection) {
        legacy::link::ReplyReading reading;
        reading.text = payloadOf(in.reply);
        if (!startedAgain) {
            startedAgain = true;
            // The zero-delay timer fires only while the running start waits on the simulator and
            // lets events run, so the nested start always lands inside the busy run.
            QTimer::singleShot(0, [&] {
                engine.subStartComms(GetStatus);
                busyAfterTheStart = app.flags.CommsBusy;
            });
        }
        return reading;
    };
    engine.subStartComms(GetStatus);
    EXPECT_EQ(addressesSeen(), QStringList({"0001.0001", "0001.0002", "0001.0003"}));
    EXPECT_TRUE(busyAfterTheStart);
    EXPECT_FALSE(app.flags.CommsBusy);

    engine.subStartComms(GetStatus);
    // Six addresses in all (three from each full run) show that the refused nested start left
    // nothing behind to block this start.
    EXPECT_EQ(addressesSeen().size(), 6);
}

TEST_F(RunDriver, NothingStartsWithoutAHighlightedCommand) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    // The command is passed in, yet the run still needs the selection flag set before it starts.
    engine.selection().CommandHighlighted = false;
    engine.subStartComms(GetStatus);
    EXPECT_EQ(boxesAsked(), QStringList{"StartComms: No commands selected to send to clocks."});
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_FALSE(app.flags.CommsBusy);
}

// A run that fails on a command the catalogue does not have must not leave the busy flag
// behind, or the next start would only clear it.
TEST_F(RunDriver, EveryStarterLeavesTheBusyFlagClearAfterAFailure) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    const std::vector<std::pair<const char*, std::function<void(CommandCode)>>> starters = {
        {"subStartComms()",
         [&](CommandCode c) {
             engine.subStartComms(c);
         }},
        {"subStartRepeatComms()",
         [&](CommandCode c) {
             engine.subStartRepeatComms(0, c);
         }},
        {"subStartCommsToClkOnList()",
         [&](CommandCode c) {
             engine.subNewStartCommsToClkOnList(0, c, 0);
         }},
    };
    // There is a single clock, so each working start adds exactly one frame, which shows that the
    // failed start before it did not block it.
    qsizetype frames = 0;
    for (const auto& [procedure, start] : starters) {
        SCOPED_TRACE(procedure);
        // Each starter is named in the audit log after a failed start, and the frame check that
        // follows shows it can still run at once.
        start(80);
        EXPECT_FALSE(app.flags.CommsBusy);
        EXPECT_TRUE(auditLog().contains(procedure));
        start(GetStatus);
        ASSERT_TRUE(sim.waitForFrames(++frames));
        EXPECT_EQ(sim.frames().size(), frames);
    }
}

// An archive exchange of new templates that ended leaves its state behind; no later run may
// take its requests from it.
TEST_F(RunDriver, EveryEntryStartsTheArchiveExchangeAfresh) {
    const std::vector<std::function<void()>> starts = {
        [&] { engine.subStartComms(GetStatus); },
        [&] { engine.subStartRepeatComms(0, GetStatus); },
        [&] { engine.subNewStartCommsToClkOnList(0, GetStatus, 0); },
    };
    for (const auto& start : starts) {
        // The archive is placed part way through an exchange before each start, so the test shows
        // that the start resets it rather than that it began clean.
        exchange.archive().begin();
        exchange.archive().moveTo(kl::legacy::link::ArchivePlace::Step::Templates);
        start();
        EXPECT_FALSE(exchange.archive().pending());
        EXPECT_EQ(exchange.archive().step(), kl::legacy::link::ArchivePlace::Step::Poll);
    }
}

// One row of the payload table. `entry` picks the start entry, and `built` is whether the handler
// is asked for an outgoing payload.
struct PayloadRule {
    const char* name;
    int entry; // 0 dashboard, 1 repeat, 2 window
    bool unattended;
    CommandCode command;
    bool built;
};

// Lets gtest print a failing row by its name rather than as raw bytes.
void PrintTo(const PayloadRule& c, std::ostream* os) {
    *os << c.name;
}

class PayloadRules : public RunDriver, public ::testing::WithParamInterface<PayloadRule> {};

TEST_P(PayloadRules, DecideWhichPayloadsAreBuilt) {
    const PayloadRule& c = GetParam();
    app.flags.UnattendedMode = c.unattended;
    QList<CommandCode> built;
    // Only a call in the Out direction counts as building, so reply readings for the same command
    // do not count.
    handlers[c.command] = [&](const legacy::commands::HandlerContext&,
                              const legacy::link::ReplyInHand&, DetailsDirection direction) {
        legacy::link::ReplyReading reading;
        if (direction == DetailsDirection::Out) {
            built << c.command;
            reading.text = "built";
        }
        return reading;
    };
    if (c.entry == 0)
        engine.subStartComms(c.command);
    else if (c.entry == 1)
        engine.subStartRepeatComms(0, c.command);
    else
        engine.subNewStartCommsToClkOnList(0, c.command, 0);
    EXPECT_EQ(!built.isEmpty(), c.built);
    // CurrentPayload holds the handler's text only when it was built; otherwise it is empty.
    EXPECT_EQ(app.run.CurrentPayload, c.built ? "built" : "");
}

// The same command (26) is built from the dashboard and from the repeat entry, but not from the
// window in unattended mode; command 30 is built only from the window.
INSTANTIATE_TEST_SUITE_P(
    Entries, PayloadRules,
    ::testing::Values(PayloadRule{"DashboardAttended", 0, false, 26, true},
                      PayloadRule{"DashboardUnattendedUpload", 0, true, 10, true},
                      PayloadRule{"DashboardUnattendedRelay", 0, true, 14, true},
                      PayloadRule{"DashboardUnattendedSetTime", 0, true, 1, false},
                      PayloadRule{"DashboardUnattendedTemplateCheck", 0, true, 30, false},
                      PayloadRule{"DashboardWithoutPayloadFlag", 0, false, 13, false},
                      PayloadRule{"RepeatUnattendedAlwaysBuilds", 1, true, 26, true},
                      PayloadRule{"WindowUnattendedTemplateCheck", 2, true, 30, true},
                      PayloadRule{"WindowUnattendedDelete", 2, true, 26, false},
                      PayloadRule{"WindowUnattendedLevelMessages", 2, true, 12, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunDriver, FailedRepeatDispatchIsToldEvenWhileTheScheduleRuns) {
    app.settings.RepeatEnabled = true;
    // No clocks have been added, so index 3 has no clock and the dispatch fails.
    engine.subStartRepeatComms(3, GetStatus);
    EXPECT_EQ(boxesAsked(),
              QStringList{"StartComms: Sends to clocks list were not successful.  Please check "
                          "the data file."});
    EXPECT_FALSE(app.flags.CommsBusy);

    app.flags.UnattendedMode = true;
    engine.subStartRepeatComms(3, GetStatus);
    // The count is still one after the second call, so in unattended mode the failure asks no
    // further box.
    EXPECT_EQ(dialogs.asked().size(), 1u);
}

class SingleCommandEntry : public RunDriver {};

TEST_F(SingleCommandEntry, StartsNothingWhileStopIsSet) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    app.flags.StopRequested = true;
    app.flags.CommsBusy = true;
    app.run.SelectedEmployeeIndex = 3;
    // While a stop is pending, the entry clears the busy flag but does not take the employee index
    // 7.
    engine.subNewStartCommsToClkOnList(0, GetStatus, 7);
    EXPECT_FALSE(app.flags.CommsBusy);
    EXPECT_EQ(app.run.SelectedEmployeeIndex, 3);

    app.flags.StopRequested = false;
    // Once the stop is cleared, the same call sends the frame and takes index 7.
    engine.subNewStartCommsToClkOnList(0, GetStatus, 7);
    ASSERT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0001"});
    EXPECT_EQ(app.run.SelectedEmployeeIndex, 7);
    EXPECT_FALSE(app.flags.CommsBusy);
}

TEST_F(SingleCommandEntry, BusyRefusalStillTakesTheEmployee) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    app.flags.CommsBusy = true;
    // Unlike the stop case, a busy refusal still stores the employee index 9, yet sends nothing.
    engine.subNewStartCommsToClkOnList(0, GetStatus, 9);
    EXPECT_FALSE(app.flags.CommsBusy);
    EXPECT_EQ(app.run.SelectedEmployeeIndex, 9);
    EXPECT_TRUE(sim.frames().isEmpty());
}

TEST_F(SingleCommandEntry, UploadGoesStraightToTheClock) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    handlers[UploadLevelMessages] = [](const legacy::commands::HandlerContext&,
                                       const legacy::link::ReplyInHand&,
                                       DetailsDirection direction) {
        legacy::link::ReplyReading reading;
        if (direction == DetailsDirection::Out) {
            // The frame data is checked below to equal this payload text exactly, with
            // recordsFileMode set as the handler learned it.
            reading.text = "1~Hello";
            reading.learned.recordsFileMode = true;
        }
        return reading;
    };
    // Index 2 picks the third clock, so the upload reaches only 0001.0003.
    engine.subNewStartCommsToClkOnList(2, UploadLevelMessages, 0);
    ASSERT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0003"});
    EXPECT_EQ(sim.frames().constFirst().data, "1~Hello");
}

TEST_F(SingleCommandEntry, StopWhileBuildingThePayloadCancels) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    handlers[UploadLevelMessages] = [this](const legacy::commands::HandlerContext&,
                                           const legacy::link::ReplyInHand&, DetailsDirection) {
        // Clearing ContinueRun while the payload is built cancels the command before any frame
        // goes out.
        app.run.ContinueRun = false;
        return legacy::link::ReplyReading();
    };
    engine.subNewStartCommsToClkOnList(0, UploadLevelMessages, 0);
    EXPECT_EQ(boxesAsked(), QStringList{"StartComms: Command was cancelled at your request"});
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_FALSE(app.flags.CommsBusy);
}

} // namespace
} // namespace kl::test
