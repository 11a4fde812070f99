#include "comms/comms_fixture.h"

#include <algorithm>

#include <QDir>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>

#include "devices/r7/r7_clock_sim.h"
#include "legacy/commands/record_matching.h"
#include "settings/upload_file.h"

namespace kl::test {
namespace {

using legacy::commands::DetailsDirection;
using model::CommandCode;

constexpr CommandCode GetStatus = 13;
constexpr CommandCode UploadLevelMessages = 12;

class RunDriver : public CommsFixture {
protected:
    // Three clocks 1.1 "A", 1.2 "B" and 1.3 "C" at the simulator.
    void addThreeClocks(bool secondEnabled = true) {
        addClock("1", "1", "A");
        addClock("1", "2", "B", secondEnabled);
        addClock("1", "3", "C");
    }
    void selectClock(qint16 clockIndex) {
        engine.selection().WhatClocksPosition = 1;
        engine.selection().ClockIndexList = QStringList{"", QString::number(clockIndex)};
    }
    QStringList boxesAsked() const {
        QStringList prompts;
        for (const ScriptedDialogs::Asked& asked : dialogs.asked())
            prompts << asked.title + ": " + asked.text;
        return prompts;
    }
};

TEST_F(RunDriver, AllClocksServesTheEnabledOnesWithProgress) {
    ASSERT_TRUE(startSim());
    addThreeClocks(false);
    engine.subStartComms(GetStatus);
    EXPECT_EQ(progressLabels, QStringList({"Clock 1 of 2 (1.1)A", "Clock 1 of 2 (1.2)B",
                                           "Clock 2 of 2 (1.3)C", "Done"}));
    EXPECT_EQ(addressesSeen(), QStringList({"0001.0001", "0001.0003"}));
    EXPECT_EQ(codesSeen(), QStringList({"STA", "STA"}));
    EXPECT_FALSE(app.flags.CommsBusy);
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(RunDriver, TheEndOfARunCountsTheClocksThatDidNotCarryItOut) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    handlers[GetStatus] = [](state::AppContext& context, QString& result, QByteArray& reply,
                             DetailsDirection) {
        result = payloadOf(reply);
        return context.run.ClockLabel != "1.2";
    };
    engine.subStartComms(GetStatus);
    EXPECT_EQ(addressesSeen(), QStringList({"0001.0001", "0001.0002", "0001.0003"}));
    EXPECT_EQ(progressLabels.constLast(), "Done, 1 clock not carried out: 1.2: the clock answered, "
                                          "but did not carry the command out");

    // The next run counts afresh.
    handlers.erase(GetStatus);
    engine.subStartComms(GetStatus);
    EXPECT_EQ(progressLabels.constLast(), "Done");
}

TEST_F(RunDriver, OneSelectedClockIsTheOnlyOneServed) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    selectClock(2);
    engine.subStartComms(GetStatus);
    EXPECT_EQ(progressLabels,
              QStringList({"Clock 1 of 1", "Clock 1 of 1", "Clock 1 of 1", "Done"}));
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0003"});
}

TEST_F(RunDriver, StopDuringTheFirstClockEndsTheList) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    handlers[GetStatus] = [](state::AppContext& context, QString& result, QByteArray& reply,
                             DetailsDirection) {
        result = payloadOf(reply);
        context.flags.StopRequested = true;
        return true;
    };
    engine.subStartComms(GetStatus);
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0001"});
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
    handlers[GetStatus] = [&](state::AppContext&, QString& result, QByteArray& reply,
                              DetailsDirection) {
        result = payloadOf(reply);
        if (!startedAgain) {
            startedAgain = true;
            QTimer::singleShot(0, [&] {
                engine.subStartComms(GetStatus);
                busyAfterTheStart = app.flags.CommsBusy;
            });
        }
        return true;
    };
    engine.subStartComms(GetStatus);
    EXPECT_EQ(addressesSeen(), QStringList({"0001.0001", "0001.0002", "0001.0003"}));
    EXPECT_TRUE(busyAfterTheStart);
    EXPECT_FALSE(app.flags.CommsBusy);

    engine.subStartComms(GetStatus);
    EXPECT_EQ(addressesSeen().size(), 6);
}

TEST_F(RunDriver, NothingStartsWithoutAHighlightedCommand) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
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
    qsizetype frames = 0;
    for (const auto& [procedure, start] : starters) {
        SCOPED_TRACE(procedure);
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
        app.run.ArchivePending = true;
        app.run.ArchiveState = 0;
        start();
        EXPECT_FALSE(app.run.ArchivePending);
        EXPECT_EQ(app.run.ArchiveState, 1);
    }
}

struct PayloadRule {
    const char* name;
    int entry; // 0 dashboard, 1 repeat, 2 window
    bool unattended;
    CommandCode command;
    bool built;
};

void PrintTo(const PayloadRule& c, std::ostream* os) {
    *os << c.name;
}

class PayloadRules : public RunDriver, public ::testing::WithParamInterface<PayloadRule> {};

TEST_P(PayloadRules, DecideWhichPayloadsAreBuilt) {
    const PayloadRule& c = GetParam();
    app.flags.UnattendedMode = c.unattended;
    QList<CommandCode> built;
    handlers[c.command] = [&](state::AppContext&, QString& result, QByteArray&,
                              DetailsDirection direction) {
        if (direction == DetailsDirection::Out) {
            built << c.command;
            result = "built";
        }
        return true;
    };
    if (c.entry == 0)
        engine.subStartComms(c.command);
    else if (c.entry == 1)
        engine.subStartRepeatComms(0, c.command);
    else
        engine.subNewStartCommsToClkOnList(0, c.command, 0);
    EXPECT_EQ(!built.isEmpty(), c.built);
    EXPECT_EQ(app.run.CurrentPayload, c.built ? "built" : "");
}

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
    engine.subStartRepeatComms(3, GetStatus);
    EXPECT_EQ(boxesAsked(),
              QStringList{"StartComms: Sends to clocks list were not successful.  Please check "
                          "the data file."});
    EXPECT_FALSE(app.flags.CommsBusy);

    app.flags.UnattendedMode = true;
    engine.subStartRepeatComms(3, GetStatus);
    EXPECT_EQ(dialogs.asked().size(), 1u);
}

// The upload handlers load the file, sort and number it, and switch the run to the records.
class RecordsRun : public RunDriver {
protected:
    void useUploadFile(const QStringList& lines, CommandCode command = UploadLevelMessages) {
        folder.writeFile("LevelMessages.txt", lines.join("\r\n").toLatin1() + "\r\n");
        handlers[command] = [this](state::AppContext& context, QString& result, QByteArray& reply,
                                   DetailsDirection direction) {
            if (direction == DetailsDirection::In) {
                result = payloadOf(reply);
                return true;
            }
            if (settings::blnLoadFileDetails(context, folder.filePath("LevelMessages.txt")) &&
                legacy::commands::blnSortFileDetails(context))
                legacy::commands::blnResequenceInputFile(context);
            context.run.RecordsFileMode = true;
            return true;
        };
    }
    static qsizetype jobRequestsSeenBy(const R7ClockSim& r7) {
        const QList<R7Request> journal = r7.journal();
        return std::count_if(journal.cbegin(), journal.cend(), [](const R7Request& request) {
            return request.path.startsWith("/API/Jobs");
        });
    }
    QStringList dataSeenBy(const QByteArray& address) const {
        QStringList data;
        for (const SimFrame& frame : sim.frames())
            if (frame.site + '.' + frame.clock == address)
                data << QString::fromLatin1(frame.data);
        return data;
    }
};

TEST_F(RecordsRun, EachClockGetsTheLinesForAllAndThenItsOwn) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    useUploadFile({"0001.0002,A1", "****.****,W1", "0001.0001,B1", "0001.0002,A2", "****.****,W2"});
    engine.subStartComms(UploadLevelMessages);
    EXPECT_EQ(dataSeenBy("0001.0001"), QStringList{"W2\r\nW1\r\nB1\r\n"});
    EXPECT_EQ(dataSeenBy("0001.0002"), QStringList{"W2\r\nW1\r\nA1\r\nA2\r\n"});
    // A clock without lines of its own still gets the lines for every clock.
    EXPECT_EQ(dataSeenBy("0001.0003"), QStringList{"W2\r\nW1\r\n"});
    EXPECT_EQ(progressLabels, QStringList({"Clock 1 of 3 (1.1)A", "Clock 2 of 3 (1.2)B",
                                           "Clock 3 of 3 (1.3)C", "Done"}));
    EXPECT_FALSE(app.flags.CommsBusy);
}

// The schedule sends a changed file again until every clock took it, so a start that sent
// nothing never counts as taken.
TEST_F(RecordsRun, RepeatEntryTellsWhetherTheClockTookTheLines) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    useUploadFile({"****.****,W1"});
    engine.subStartRepeatComms(0, UploadLevelMessages);
    EXPECT_TRUE(app.run.LastResultOk);
    app.flags.CommsBusy = true;
    engine.subStartRepeatComms(0, UploadLevelMessages);
    EXPECT_FALSE(app.run.LastResultOk);
    app.run.LastResultOk = true;
    engine.subStartRepeatComms(0, 80);
    EXPECT_FALSE(app.run.LastResultOk);
    EXPECT_EQ(dataSeenBy("0001.0001"), QStringList{"W1\r\n"});
}

TEST_F(RecordsRun, FileForAllClocksGoesWholeToEveryClock) {
    ASSERT_TRUE(startSim());
    addThreeClocks(false);
    useUploadFile({"****.****,L1", "****.****,L2", "****.****,L3"});
    app.flags.UnattendedMode = true;
    app.run.CommandLineCommandName = "Upload Level Messages";
    engine.subStartComms(UploadLevelMessages);
    EXPECT_EQ(dataSeenBy("0001.0001"), QStringList{"L3\r\nL1\r\nL2\r\n"});
    EXPECT_EQ(dataSeenBy("0001.0003"), QStringList{"L3\r\nL1\r\nL2\r\n"});
    EXPECT_TRUE(dataSeenBy("0001.0002").isEmpty());
    const QStringList messages = resultMessages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.constFirst(), "Upload Level Messages");
    EXPECT_EQ(messages.count("Success"), 2);
}

TEST_F(RecordsRun, LongPayloadGoesInCountedPackets) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << "****.****," +
                     QString("Message %1 ").arg(i, 2, 10, QChar('0')).leftJustified(98, '.');
    useUploadFile(lines);
    engine.subStartComms(UploadLevelMessages);
    const QStringList data = dataSeenBy("0001.0001");
    // 30 lines of 100 characters: 10 lines (1,000 characters) fit a packet of 1,024.
    ASSERT_EQ(data.size(), 3);
    EXPECT_EQ(data[0].size(), 1000);
    EXPECT_EQ(data[1].size(), 1000);
    EXPECT_EQ(data[2].size(), 1000);
}

TEST_F(RecordsRun, RepeatScheduleSendsTheLinesToItsClockOnly) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    useUploadFile({"0001.0002,A1", "****.****,W1", "0001.0001,B1"});
    engine.subStartRepeatComms(1, UploadLevelMessages);
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0002"});
    EXPECT_EQ(dataSeenBy("0001.0002"), QStringList{"W1\r\nA1\r\n"});
    EXPECT_EQ(progressLabels,
              QStringList({"Clock 1 of 1", "Clock 1 of 1", "Clock 1 of 1", "Done"}));
}

TEST_F(RecordsRun, ClockThatRefusesTheUploadEndsTheRun) {
    ASSERT_TRUE(startSim(R"({"replies": {"ULM": [{"payload": "NACK"}]}})"));
    addThreeClocks();
    useUploadFile({"****.****,W1"});
    auto load = handlers[UploadLevelMessages];
    sessionHandlers[UploadLevelMessages] =
        [load](state::AppContext& context, legacy::link::ExchangeSession& session, QString& result,
               QByteArray& reply, DetailsDirection direction) {
            const bool ok = load(context, result, reply, direction);
            if (direction == DetailsDirection::In && result == "NACK")
                session.Outcome.endsRun = true;
            return ok;
        };
    engine.subStartComms(UploadLevelMessages);
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0001"});
    // The clocks the upload did not reach are named, each with its reason.
    EXPECT_EQ(progressLabels.constLast(),
              "Done, 2 clocks not carried out: 1.2: Not sent: the upload ended at an earlier "
              "clock; 1.3: Not sent: the upload ended at an earlier clock");
}

TEST_F(RecordsRun, ClockServedThroughItsFamilyKeepsItsOwnOutcome) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A").DeviceFamily = model::DeviceFamily::R7;
    useUploadFile({"****.****,W1"});
    // What the run before it came to does not count.
    app.run.LastResultOk = false;
    engine.subStartComms(UploadLevelMessages);
    EXPECT_TRUE(sim.frames().isEmpty());
    // A family that does not take the file owes nothing: the schedule does not send it again.
    EXPECT_TRUE(app.run.LastResultOk);
    EXPECT_TRUE(app.messageLog.text().contains(
        "Clock # 1.1 - Skipped command not supported on Tempovant R7-Series"));
}

// Outside unattended mode the pass fails when any of its clocks failed, whether the clock that
// fails comes before or after a clock that builds its own requests from the file and takes them.
TEST_F(RecordsRun, AFailedClockFailsThePassWhateverTheOrderOfTheFamilies) {
    constexpr CommandCode UploadJobs = 16;
    QDir().mkpath(folder.filePath("data"));
    app.settings.ClockImportExportDir[0] = folder.filePath("data");
    folder.writeFile("data/JobCosting.txt", "****.****,1,Cleaning\r\n");
    useUploadFile({"****.****,1,Cleaning"}, UploadJobs);
    R7ClockSim r7;
    ASSERT_TRUE(r7.start(QJsonObject{{"user", "admin"}, {"password", "1234"}}))
        << r7.failure().toStdString();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();

    for (const bool legacyFirst : {true, false}) {
        SCOPED_TRACE(legacyFirst ? "legacy clock first" : "R7 clock first");
        app.ClockTable.clear();
        // Nothing listens at the legacy clock's port: it does not answer.
        addClock("1", "1", "A").RemotePort = closedPort;
        model::ClockRecord& r7Clock = addClock("1", "2", "B");
        r7Clock.DeviceFamily = model::DeviceFamily::R7;
        r7Clock.RemotePort = QString::number(r7.port());
        r7Clock.UserName = "admin";
        r7Clock.Password = "1234";
        if (!legacyFirst)
            std::swap(app.ClockTable[0], app.ClockTable[1]);
        const qsizetype requestsBefore = jobRequestsSeenBy(r7);
        app.run.LastResultOk = true;
        engine.subStartComms(UploadJobs);
        EXPECT_GT(jobRequestsSeenBy(r7), requestsBefore);
        EXPECT_FALSE(app.run.LastResultOk);
    }
}

class SingleCommandEntry : public RunDriver {};

TEST_F(SingleCommandEntry, StartsNothingWhileStopIsSet) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    app.flags.StopRequested = true;
    app.flags.CommsBusy = true;
    app.run.SelectedEmployeeIndex = 3;
    engine.subNewStartCommsToClkOnList(0, GetStatus, 7);
    EXPECT_FALSE(app.flags.CommsBusy);
    EXPECT_EQ(app.run.SelectedEmployeeIndex, 3);
    EXPECT_EQ(app.run.PacketCount, 1);

    app.flags.StopRequested = false;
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
    engine.subNewStartCommsToClkOnList(0, GetStatus, 9);
    EXPECT_FALSE(app.flags.CommsBusy);
    EXPECT_EQ(app.run.SelectedEmployeeIndex, 9);
    EXPECT_TRUE(sim.frames().isEmpty());
}

// Work inside a run (a clock's template push) runs its commands as runs of their own; the run
// in hand goes on to its next clock afterwards unless STOP was pressed.
TEST_F(SingleCommandEntry, RunInsideARunLendsItTheBusyStateAndTakesItBack) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    struct Case {
        bool runInHand;
        bool stop;
        bool sent;
        bool busyAfter;
    };
    for (const Case c : {Case{true, false, true, true}, Case{false, false, true, false},
                         Case{true, true, false, false}}) {
        SCOPED_TRACE(QString("run in hand %1, STOP %2").arg(c.runInHand).arg(c.stop).toStdString());
        const qsizetype framesBefore = sim.frames().size();
        app.flags.CommsBusy = c.runInHand;
        app.flags.StopRequested = c.stop;
        engine.subStartCommsWithinRun(0, GetStatus, 0);
        if (c.sent)
            EXPECT_TRUE(sim.waitForFrames(framesBefore + 1));
        else
            EXPECT_EQ(sim.frames().size(), framesBefore);
        EXPECT_EQ(app.flags.CommsBusy, c.busyAfter);
    }
}

TEST_F(SingleCommandEntry, UploadGoesStraightToTheClock) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    handlers[UploadLevelMessages] = [](state::AppContext& context, QString& result, QByteArray&,
                                       DetailsDirection direction) {
        if (direction == DetailsDirection::Out) {
            result = "1~Hello";
            context.run.RecordsFileMode = true;
        }
        return true;
    };
    engine.subNewStartCommsToClkOnList(2, UploadLevelMessages, 0);
    ASSERT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0003"});
    EXPECT_EQ(sim.frames().constFirst().data, "1~Hello");
}

TEST_F(SingleCommandEntry, StopWhileBuildingThePayloadCancels) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    handlers[UploadLevelMessages] = [](state::AppContext& context, QString&, QByteArray&,
                                       DetailsDirection) {
        context.run.ContinueRun = false;
        return true;
    };
    engine.subNewStartCommsToClkOnList(0, UploadLevelMessages, 0);
    EXPECT_EQ(boxesAsked(), QStringList{"StartComms: Command was cancelled at your request"});
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_FALSE(app.flags.CommsBusy);
}

} // namespace
} // namespace kl::test
