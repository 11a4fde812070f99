#include <functional>
#include <stdexcept>

#include <QStringList>

#include "legacy/link/link_services.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/mail_fixture.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_sequence_runner.h"

using namespace Qt::StringLiterals;

namespace kl::test {
namespace {

namespace Command = model::Command;
using model::CommandCode;

// The engine and dashboard as a sequence sees them: every command is recorded as
// "clock:command" ("f" marks the follow-ups' entry), and `reply` plays the clock's answer,
// what the command learned of the clock going into `learned`. An enabled clock answers every
// command well, learning nothing, unless the test says otherwise.
class RecordingRun final : public scheduler::RepeatRunPort {
public:
    explicit RecordingRun(state::AppContext& app) : m_app(app) {}

    model::CommandOutcome subStartRepeatComms(qint16 clockIndex, CommandCode command) override {
        learned = {};
        serve(clockIndex, command, QString());
        model::CommandOutcome outcome;
        outcome.carriedOut = m_app.run.LastResultOk;
        outcome.learned = learned;
        return outcome;
    }
    void subNewStartCommsToClkOnList(qint16 clockIndex, CommandCode command, qint32) override {
        if (!m_app.flags.StopRequested)
            serve(clockIndex, command, u"f"_s);
    }
    bool allClocksChosen() const override { return true; }
    void subUpdateProgress(const QString& caption, qint32, qint32 number, qint32 total) override {
        progress << (caption.isEmpty() ? u"%1/%2"_s.arg(number).arg(total) : caption);
    }
    void subDisableMainButtons() override { buttons << u"disabled"_s; }
    void subEnableMainButtons() override { buttons << u"enabled"_s; }
    void subResetStopButton() override { buttons << u"stop reset"_s; }
    void showStopButton(bool shown) override {
        buttons << (shown ? u"stop shown"_s : u"stop covered"_s);
    }
    void setFlashTimerRunning(bool running) override { flash << running; }

    std::function<void(qint16 clockIndex, CommandCode command)> reply;
    model::ClockFindings learned;
    QStringList commands;
    QStringList progress;
    QStringList buttons;
    QList<bool> flash;

private:
    // Like the engine: a disabled clock is skipped.
    void serve(qint16 clockIndex, CommandCode command, const QString& mark) {
        if (!m_app.ClockTable[size_t(clockIndex)].Enabled)
            return;
        commands << QString::number(clockIndex) + u':' + mark + QString::number(command);
        m_app.run.LastResultOk = true;
        if (reply)
            reply(clockIndex, command);
    }

    state::AppContext& m_app;
};

// Four enabled network clocks, legacy, with the data folder in the program folder.
class RepeatSequencesTest : public MailFixture {
protected:
    RepeatSequencesTest() {
        app.settings.ClockImportExportDir[0] = folder.path();
        for (int i = 0; i < 4; ++i)
            addClock(u"N"_s, true);
    }
    void addClock(const QString& connection, bool enabled) {
        model::ClockRecord clock;
        clock.SiteNumber = u"1"_s;
        clock.ClockNumber = QString::number(app.ClockTable.size() + 1);
        clock.ClockName = u"Clock"_s + clock.ClockNumber;
        clock.ConnectionType = connection;
        clock.Enabled = enabled;
        app.ClockTable.push_back(clock);
    }
    QStringList periodic(const QString& list) {
        app.settings.RepeatOptions = list;
        run.commands.clear();
        sequences.subRunPeriodicSequence();
        return run.commands;
    }

    NoRunLog runLog;
    scheduler::AlarmNotification alarm{app, mailer, runLog};
    RecordingRun run{app};
    scheduler::RepeatSequenceRunner sequences{app, run, alarm};
};

TEST_F(RepeatSequencesTest, PollWithoutClockingsGatesTheDownload) {
    app.settings.PollGetClockingsEnabled = true;
    run.reply = [this](qint16 clockIndex, CommandCode command) {
        if (command == Command::Poll)
            run.learned.clockingsPending = clockIndex == 1;
    };
    EXPECT_EQ(periodic(u"0,7"_s), QStringList({"0:0", "1:0", "1:7", "2:0", "3:0"}));
    // A download before any poll of its own clock is not gated by another clock's poll.
    EXPECT_EQ(periodic(u"7, 0"_s),
              QStringList({"0:7", "0:0", "1:7", "1:0", "2:7", "2:0", "3:7", "3:0"}));
}

// Each clock's own poll answers for it: one that cannot say (its answer unset) lets the
// download run, one that failed does not.
TEST_F(RepeatSequencesTest, APollThatCannotSayLetsTheDownloadRunAndOneThatFailedDoesNot) {
    app.settings.PollGetClockingsEnabled = true;
    run.reply = [this](qint16 clockIndex, CommandCode command) {
        if (command != Command::Poll)
            return;
        if (clockIndex < 2)
            run.learned.clockingsPending = clockIndex == 1;
        if (clockIndex == 3)
            app.run.LastResultOk = false;
    };
    EXPECT_EQ(periodic(u"0,7"_s), QStringList({"0:0", "1:0", "1:7", "2:0", "2:7", "3:0"}));
}

TEST_F(RepeatSequencesTest, ExportFolderProblemTurnsEveryDownloadIntoAStatusRequest) {
    app.settings.ExportPathProblem = true;
    app.ExportPathWarningText = u"Export directory problem has been detected! [On Primary]"_s;
    EXPECT_EQ(periodic(u"7"_s), QStringList({"0:13", "1:13", "2:13", "3:13"}));
    EXPECT_EQ(auditLog().count("!!!! Download Aborted: Export directory problem has been "
                               "detected! [On Primary] !!!!"),
              4);
}

TEST_F(RepeatSequencesTest, HoldDuringTheThirdClockEndsTheWalkAfterItsFollowUps) {
    run.reply = [this](qint16 clockIndex, CommandCode command) {
        if (clockIndex == 2 && command == Command::Poll) {
            run.learned.templateRequired = true;
            app.flags.RepeatOnHold = true;
        }
    };
    EXPECT_EQ(periodic(u"0,13"_s), QStringList({"0:0", "0:13", "1:0", "1:13", "2:0", "2:f33"}));
    EXPECT_EQ(run.progress, QStringList({"1/4", "2/4", "3/4", "Done"}));
    EXPECT_TRUE(auditLog().contains("*****Finished Repeated Command Sequence"));
    EXPECT_EQ(run.buttons, QStringList({"disabled", "stop shown", "stop covered", "stop reset"}));
    EXPECT_EQ(run.flash, QList<bool>({false, true}));
}

TEST_F(RepeatSequencesTest, StopDuringTheSecondClockAsksNoLaterClockOrElement) {
    run.reply = [this](qint16 clockIndex, CommandCode command) {
        if (clockIndex == 1 && command == Command::Poll)
            app.flags.StopRequested = true;
    };
    EXPECT_EQ(periodic(u"0,13"_s), QStringList({"0:0", "0:13", "1:0"}));
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_EQ(run.buttons, QStringList({"disabled", "stop shown", "stop covered", "stop reset"}));
}

// Only a poll's answer leads to the follow-ups, not what another command learned.
TEST_F(RepeatSequencesTest, ListWithoutPollRunsNoFollowUps) {
    app.settings.PollGetImagesEnabled = true;
    run.reply = [this](qint16, CommandCode) {
        run.learned.templateRequired = true;
        run.learned.justRegistered = true;
    };
    EXPECT_EQ(periodic(u"13"_s), QStringList({"0:13", "1:13", "2:13", "3:13"}));
}

// A clock's follow-ups act on its own poll of this visit: not on the request the clock before
// it asked for, when its poll failed, nor on the one it asked for itself in the run before.
TEST_F(RepeatSequencesTest, FollowUpsActOnlyOnTheServedClocksPollOfThisVisit) {
    int polls = 0;
    run.reply = [&](qint16 clockIndex, CommandCode command) {
        if (command != Command::Poll)
            return;
        if (clockIndex == 0 && ++polls == 1)
            run.learned.templateRequired = true;
        if (clockIndex == 1)
            app.run.LastResultOk = false;
    };
    EXPECT_EQ(periodic(u"0"_s), QStringList({"0:0", "0:f33", "1:0", "2:0", "3:0"}));
    EXPECT_EQ(periodic(u"0"_s), QStringList({"0:0", "1:0", "2:0", "3:0"}));
}

// What the clock's later commands learn updates its poll's answer: an archive that fetched the
// new registration leaves none for the follow-ups to fetch again; after a status request they
// fetch it.
TEST_F(RepeatSequencesTest, AnArchiveThatTookTheRegistrationLeavesNoFollowUp) {
    app.settings.PollGetImagesEnabled = true;
    run.reply = [this](qint16 clockIndex, CommandCode command) {
        if (clockIndex != 1)
            return;
        if (command == Command::Poll)
            run.learned.justRegistered = true;
        if (command == Command::ArchiveNewTemplates)
            run.learned.justRegistered = false;
    };
    EXPECT_EQ(periodic(u"0,17"_s),
              QStringList({"0:0", "0:17", "1:0", "1:17", "2:0", "2:17", "3:0", "3:17"}));
    EXPECT_EQ(periodic(u"0,13"_s).mid(2, 4), QStringList({"1:0", "1:13", "1:f35", "1:f34"}));
}

// A registration on clock 2 with action 0: the three other network clocks are asked whether
// they hold the user's templates and clock 1, which does, is told to delete them; the serial
// clock is left alone. The runs differ only in the INV that closes the follow-up.
TEST_F(RepeatSequencesTest, NewRegistrationIsRemovedFromTheOtherNetworkClocks) {
    addClock(u"S"_s, true);
    app.settings.PollGetImagesEnabled = true;
    app.settings.NewBioImageAction = u"0"_s;
    run.reply = [this](qint16 clockIndex, CommandCode command) {
        if (clockIndex == 2 && command == Command::Poll)
            run.learned.justRegistered = true;
        if (command == Command::TemplateInformation) {
            app.run.TemplateAvailable = 1;
            app.run.TemplateCount = 2;
        }
        if (command == Command::RequestTemplateAvailable && clockIndex == 1)
            app.run.TemplateAvailable = 1;
    };
    const QStringList spread{"2:f35", "2:f27", "2:f27", "0:f30", "1:f30", "1:f26", "3:f30"};
    auto follows = [&](const QStringList& all) {
        return all.mid(all.indexOf("2:0") + 1, 8);
    };

    QStringList commands = periodic(u"0"_s);
    EXPECT_EQ(follows(commands), spread + QStringList{"3:0"});
    app.settings.RepeatEvents = u"0"_s;
    run.commands.clear();
    sequences.subRunDailySequence();
    EXPECT_EQ(follows(run.commands), spread + QStringList{"2:f34"});
    EXPECT_FALSE(run.commands.contains("4:f30"));
}

// The continuous sequence spreads a registration only within the clock's family: with action 1
// the stored template goes to the other legacy clocks, not to the R7-series clock.
TEST_F(RepeatSequencesTest, ContinuousRunUploadsTheNewTemplateToTheOtherClocksOfItsFamily) {
    addClock(u"N"_s, true);
    app.ClockTable.back().DeviceFamily = model::DeviceFamily::R7;
    app.settings.PollGetImagesEnabled = true;
    app.settings.NewBioImageAction = u"1"_s;
    run.reply = [this](qint16 clockIndex, CommandCode command) {
        if (clockIndex == 0 && command == Command::Poll) {
            run.learned.justRegistered = true;
            app.run.TemplateUserId = 30;
        }
        if (command == Command::TemplateInformation) {
            app.run.TemplateAvailable = 1;
            app.run.TemplateCount = 1;
        }
        if (command == Command::DownloadTemplates)
            folder.writeFile(u"BioImages/30_0.tem"_s, QByteArray(348, 'x'));
    };
    app.settings.RepeatContinuousCommands = u"0"_s;
    sequences.subRunContinuousSequence();
    EXPECT_EQ(run.commands.mid(0, 7),
              QStringList({"0:0", "0:f35", "0:f27", "1:f28", "2:f28", "3:f28", "0:f34"}));
    EXPECT_FALSE(run.commands.contains("4:f28"));
}

// A clock that missed the changed file is offered it again on the next run, and only that clock.
TEST_F(RepeatSequencesTest, ChangedUploadFileGoesAgainOnlyToTheClockThatMissedIt) {
    addClock(u"N"_s, false);
    app.settings.UpdateEmployeeTxtEnabled = true;
    folder.writeFile(u"Employee.txt"_s, "1,Smith,1\r\n");
    bool clockOneAnswers = false;
    run.reply = [&](qint16 clockIndex, CommandCode) {
        if (clockIndex == 1)
            app.run.LastResultOk = clockOneAnswers;
    };
    const QStringList everyClock{"0:10", "1:10", "2:10", "3:10"};
    EXPECT_EQ(periodic(u"10"_s), everyClock);
    EXPECT_EQ(auditLog().count("Repeat Employee.txt update requested"), 4);
    EXPECT_EQ(periodic(u"10"_s), QStringList({"1:10"}));
    clockOneAnswers = true;
    EXPECT_EQ(periodic(u"10"_s), QStringList({"1:10"}));
    EXPECT_EQ(periodic(u"10"_s), QStringList());
    // With the check off the file goes out on every run.
    app.settings.UpdateEmployeeTxtEnabled = false;
    EXPECT_EQ(periodic(u"10"_s), everyClock);
}

// The cloud account takes the file once: it is offered clock by clock until one run of it
// succeeds, and offered again on the next run when none did.
TEST_F(RepeatSequencesTest, ChangedCloudFileGoesOnceToTheAccount) {
    app.settings.UpdateEmployeeTxtEnabled = true;
    folder.writeFile(u"EmployeesToCloud.txt"_s, "1,Smith\r\n");
    int accepting = -1;
    run.reply = [&](qint16 clockIndex, CommandCode) {
        app.run.LastResultOk = clockIndex == accepting;
    };
    EXPECT_EQ(periodic(u"23"_s), QStringList({"0:23", "1:23", "2:23", "3:23"}));
    accepting = 1;
    EXPECT_EQ(periodic(u"23"_s), QStringList({"0:23", "1:23"}));
    EXPECT_EQ(periodic(u"23"_s), QStringList());
}

TEST_F(RepeatSequencesTest, ListElementThatIsNoNumberRunsNothingAndRestoresTheButtons) {
    app.settings.LogGeneralErrors = true;
    EXPECT_EQ(periodic(u"13,x"_s), QStringList());
    EXPECT_EQ(run.buttons, QStringList({"disabled", "stop shown", "stop covered", "stop reset"}));
    EXPECT_EQ(run.flash, QList<bool>({false, true}));
    EXPECT_FALSE(run.progress.contains("Done"));
}

TEST_F(RepeatSequencesTest, RunTimeFailureIsReportedAndRestoresTheButtons) {
    app.settings.LogGeneralErrors = true;
    run.reply = [](qint16 clockIndex, CommandCode) {
        if (clockIndex == 1)
            throw std::runtime_error("out of memory");
    };
    app.settings.RepeatEvents = u"13"_s;
    sequences.subRunDailySequence();
    EXPECT_EQ(run.commands, QStringList({"0:13", "1:13"}));
    EXPECT_EQ(run.buttons, QStringList({"disabled", "stop shown", "stop covered", "enabled"}));
    EXPECT_EQ(run.flash, QList<bool>({false, true}));
    EXPECT_FALSE(auditLog().contains("*****Finished Repeated Daily Command Sequence"));
}

TEST_F(RepeatSequencesTest, UnconnectedDatabaseIsMailedInImmediateMode) {
    app.settings.EmailNotificationEnabled = true;
    app.settings.EmailNotificationMethod = u"0"_s;
    app.ExtDbSettings.Enabled = true;
    app.ExtDbSettings.Connected = false;
    app.settings.RepeatContinuousCommands = u"13"_s;
    sequences.subRunContinuousSequence();
    EXPECT_EQ(subjects(), QStringList{"WARNING NOTIFICATION: Kestrelink has detected an ERROR"});
    EXPECT_TRUE(recorder.lines.contains("ODBC Connection: FAILED TO DETECT"));
    EXPECT_FALSE(app.run.RunErrorFlag);
    EXPECT_EQ(run.buttons, QStringList({"disabled", "stop shown", "stop covered", "enabled"}));
    EXPECT_EQ(run.flash, QList<bool>({true}));
}

} // namespace
} // namespace kl::test
