// A ZKTeco clock through the per-clock dispatch and the program's export, against the simulator
// listening on the clocks' fixed port 4370 of a loopback address of its own: what the dispatch
// says of the branch's outcome and what the program's export makes of its saves. The branch's
// own cases are in tests/devices/zk.
#include "comms/comms_fixture.h"

#include <optional>

#include "../devices/zk/vf_series_sim.h"
#include "clock_service/service_command.h"
#include "devices/zk/zk_client.h"
#include "devices/zk/zk_family_branch.h"
#include "support/held_file.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

const char* OneRecord = R"({"user": "1234", "state": 1, "time": "2022-03-05 08:01:02"})";

class ZkDispatch : public CommsFixture {
protected:
    ZkDispatch() {
        families.add(model::DeviceFamily::ZkTeco,
                     std::make_unique<devices::zk::ZkFamilyBranch>(
                         comms::familyServices(app, data), clockings,
                         [](const QString&) { ADD_FAILURE() << "no legacy request here"; },
                         client));
        app.flags.UnattendedMode = true;
        app.settings.ClockImportExportDir[0] = folder.filePath("Data");
        app.settings.TransFileFormat[0] = "TXT";
        QDir().mkpath(folder.filePath("Data"));
        model::ClockRecord clock;
        clock.Enabled = true;
        clock.SiteNumber = "1";
        clock.ClockNumber = "1";
        clock.DeviceFamily = model::DeviceFamily::ZkTeco;
        clock.ConnectionType = "N";
        clock.IPAddress = freshLoopbackAddress();
        clock.RemotePort = "4371";
        app.ClockTable.push_back(clock);
    }

    bool startClock(const QString& records) {
        const QByteArray scenario =
            QString(R"({"clocks": [{"paceMs": 0, "records": [%1]}]})").arg(records).toLatin1();
        if (zk.start(scenario, app.ClockTable[0].IPAddress, 4370))
            return true;
        ADD_FAILURE() << zk.errorText().toStdString();
        return false;
    }
    bool dispatch(model::CommandCode command) {
        app.flags.CommsBusy = true;
        app.run.CurrentCommand = command;
        return engine.blnSendCommandsToClock(0, command);
    }
    QStringList lines() const {
        QStringList shown = messageLines();
        std::reverse(shown.begin(), shown.end());
        return shown;
    }
    QString exported() const {
        return QString::fromLatin1(folder.readFile("Data/Transactions.txt"));
    }

    devices::zk::ZkClient client{devices::zk::ZkTimeouts{1000ms, 500ms, 100ms}};
    VfSeriesSim zk;
};

// The clock test and the service buttons ask whether the clock took the command: a clock
// that set its time did. The time it was sent is no payload for the command after it.
TEST_F(ZkDispatch, ATimeTheClockSetPassesTheClockTestsStep) {
    ASSERT_TRUE(startClock({}));
    app.flags.UnattendedMode = false;
    // The dispatch keeps the clock's outcome in the run state.
    const auto throughTheDispatch = [this](qint16, model::CommandCode command) {
        dispatch(command);
        model::CommandOutcome outcome;
        outcome.carriedOut = app.run.LastResultOk;
        outcome.accepted = app.run.CommandSucceeded == 1;
        return outcome;
    };
    app.run.CurrentPayload = "the run's payload";
    EXPECT_TRUE(clock_service::blnRunClockCommand(app, throughTheDispatch, 0, 1));
    EXPECT_EQ(app.run.CurrentPayload, "the run's payload");
}

TEST_F(ZkDispatch, AnUnsupportedCommandIsSkippedInTheResultLines) {
    ASSERT_TRUE(startClock({}));
    EXPECT_TRUE(dispatch(12));
    EXPECT_TRUE(zk.codes().isEmpty());
    EXPECT_EQ(resultMessages(),
              QStringList({"Skipped: ZKTeco VF-Series clocks do not take Upload Level Messages"}));
}

// An export the program cannot save leaves the records on the clock and fails the command;
// the clock is enabled again all the same.
TEST_F(ZkDispatch, AnExportThatCannotBeSavedClearsNothingAndFails) {
    app.settings.LockoutEnabled = true;
    HeldFile held(folder.filePath("Data/Transactions.txt"));
    ASSERT_TRUE(startClock(OneRecord));
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(lines().contains("Clock # 1.1  - Clockings not saved: they stay on the clock"))
        << lines().join("|").toStdString();
    EXPECT_FALSE(messageLines().contains("Clock # 1.1  - Download completed"));
    EXPECT_FALSE(zk.codes().contains(15));
    EXPECT_EQ(zk.codes().mid(zk.codes().size() - 2), QList<int>({1002, 1001}));
    EXPECT_EQ(resultMessages(), QStringList({"0 clockings saved", "FAILED!"}));
    EXPECT_EQ(resultFiles.calls.filter("not carried out: Failed to save clockings to file!").size(),
              1)
        << resultFiles.calls.join('\n').toStdString();
}

// The export is the record: a failed archive copy is told and fails the command, but the
// clock is cleared, or the next download would export the same clockings again.
TEST_F(ZkDispatch, AFailedArchiveCopyIsToldAndTheClockIsStillCleared) {
    ASSERT_TRUE(startClock(OneRecord));
    folder.writeFile("Archive", "a file where the archive folder belongs");
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(lines().contains(
        "Clock # 1.1  - Download completed > the payroll files hold the "
        "downloaded clockings and the clock is cleared of them, but their archive "
        "copy failed: Cannot create the folder " +
        folder.filePath("Archive") + ": File exists: " + folder.filePath("Archive/Primary") +
        " lacks the 1 line(s) the save held for it, which wait in " +
        folder.filePath("SaveInProgress-archive-copies.waiting") +
        " until a later save adds them once the folder takes writes again; the "
        "payroll files hold their clockings"))
        << lines().join("|").toStdString();
    EXPECT_EQ(exported(), "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,\r\n");
    EXPECT_EQ(zk.codes().count(15), 1);
    EXPECT_EQ(resultMessages(), QStringList({"1 clocking saved", "FAILED!"}));
}

// A clock that counts none of the records it serves is never cleared: the run says so, and what
// the site can do, and the fault stops the payroll as any other until a download clears it.
TEST_F(ZkDispatch, AClockThatCountsNoneSaysItIsNeverClearedAndRaisesTheAlarm) {
    const QByteArray scenario =
        QString(R"({"clocks": [{"paceMs": 0, "generatedRecords": 5, "countedRecords": 0}]})")
            .toLatin1();
    ASSERT_TRUE(zk.start(scenario, app.ClockTable[0].IPAddress, 4370))
        << zk.errorText().toStdString();
    const QString words = "the clock counts 0 records and 5 were read: a clock that counts none "
                          "of the records it serves is never cleared by a download, and serves "
                          "them again on every run; they are saved: delete the attendance "
                          "records at the clock itself (its data management menu)";
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(lines().join("|").contains(words)) << lines().join("|").toStdString();
    EXPECT_EQ(resultFiles.calls.filter(words).size(), 1)
        << resultFiles.calls.join('\n').toStdString();
    const QStringList alarm = app.alarm.payrollFaults.takeUnlisted();
    ASSERT_EQ(alarm.size(), 1);
    EXPECT_TRUE(alarm[0].contains(words)) << alarm[0].toStdString();
    EXPECT_FALSE(zk.codes().contains(15));
}

} // namespace
} // namespace kl::test
