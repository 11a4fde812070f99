/*
 * Tests the factory window's clock list and its batch tools: entry text and order, firmware upload
 * across ticked clocks, and the model and menu-access loops. FactoryFirmwareTest runs two R7
 * clocks, each on its own simulator. RecordingProgress captures the progress-window calls, and
 * statusChanged keeps a history of each distinct set of status texts. Each batch works on the
 * test's copy `clocks`, filled by tickBoth or by the test before the call, and writes each clock's
 * StatusText as it goes.
 */
#include <QFile>

#include "clock_service/factory_tools.h"
#include "comms/clock_dispatch.h"
#include "comms/program_clocking_store.h"
#include "devices/r7/r7_family_branch.h"
#include "support/r7_program_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/test_run_session.h"

namespace kl::test {
namespace {

using employees::ClockSort;
using platform::MsgBoxAnswer;

// Every address field gets a distinct fixed value, so an entry's text shows which field its
// connection type picked.
model::ClockRecord listedClock(const QString& name, const QString& site, const QString& number,
                               const QString& connection, bool enabled = true) {
    model::ClockRecord clock;
    clock.Enabled = enabled;
    clock.ClockName = name;
    clock.SiteNumber = site;
    clock.ClockNumber = number;
    clock.ConnectionType = connection;
    clock.IPAddress = "10.0.0.7";
    clock.HostName = "gate.example";
    clock.CommPort = "3";
    clock.PhoneNumber = "5550100";
    return clock;
}

// An entry is the status text, a space, then the layout. By name, N and G show the IP and D the
// host name. By address, S shows "Comm" with the port and M the phone number, each followed by the
// name. By site-clock it shows site.number, then the name.
TEST(FactoryListTest, EntriesShowStatusThenTheSortLayout) {
    struct Case {
        QString connection;
        ClockSort sort;
        QString status;
        QString entry;
    };
    const QList<Case> cases{
        {"N", ClockSort::ClockName, "", " Front (10.0.0.7)"},
        {"G", ClockSort::ClockName, "Pending", "Pending Front (10.0.0.7)"},
        {"D", ClockSort::ClockName, "", " Front (gate.example)"},
        {"S", ClockSort::Address, "", " Comm3 (Front)"},
        {"M", ClockSort::Address, "Updating", "Updating 5550100 (Front)"},
        {"N", ClockSort::SiteClock, "", " 1.2 (Front)"},
    };
    for (const Case& test : cases) {
        model::ClockRecord clock = listedClock("Front", "1", "2", test.connection);
        clock.StatusText = test.status;
        EXPECT_EQ(clock_service::factoryListEntry(clock, test.sort), test.entry)
            << test.entry.toStdString();
    }
}

// Entries sort by their whole text, ignoring case: no status first, then "Pending" before
// "Updating"; a disabled clock is not listed at all.
TEST(FactoryListTest, ListsEnabledClocksByStatusThenLayout) {
    // Disabled beta (index 2) is dropped. Without status, " Alpha" (1) sorts before " zeta" (0)
    // ignoring case, then "Pending delta" (4), then "Updating Gamma" (3).
    std::vector<model::ClockRecord> clocks{
        listedClock("zeta", "1", "1", "N"),        listedClock("Alpha", "1", "2", "N"),
        listedClock("beta", "1", "3", "N", false), listedClock("Gamma", "1", "4", "N"),
        listedClock("delta", "1", "5", "N"),
    };
    clocks[3].StatusText = "Updating";
    clocks[4].StatusText = "Pending";
    EXPECT_EQ(clock_service::factoryListOrder(clocks, ClockSort::ClockName),
              (std::vector<qint16>{1, 0, 4, 3}));
}

// Records what the shared progress window was asked to do, in order.
class RecordingProgress final : public base::ProgressWindow {
public:
    bool subFormStartProgress(const QString&, const QString&, const QString&, bool, bool,
                              const QString&) override {
        calls << "open";
        open = true;
        return true;
    }
    // Updates are logged only while the window is open, so a show after a close would not appear.
    void subFormProgressUpdate(const QString&, const QString& topic, const QString&, bool, bool,
                               qint32, qint32) override {
        if (open)
            calls << "show " + topic;
    }
    void subFormCloseProgress() override {
        calls << "close";
        open = false;
    }
    bool pblnCancelSelMade() const override { return false; }
    QStringList calls;
    bool open = false;
};

// Two R7-series clocks ticked in the factory window's working list, each on a simulator of
// its own; the image "fw.bin" waits beside the program folder.
class FactoryFirmwareTest : public R7ProgramTest {
protected:
    // The image is nine bytes repeated 300 times, 2700 bytes. Clock index 1 copies clock 0 as
    // number 3 "Back Door", and startSecondClock later gives it its own port.
    void SetUp() override {
        folder.writeFile("chosen/fw.bin", QByteArray("123456789").repeated(300));
        app.ClockTable.push_back(app.ClockTable[0]);
        app.ClockTable[1].ClockNumber = "3";
        app.ClockTable[1].ClockName = "Back Door";
        app.setProgressWindow(&progress);
        services.runCommand = [this](qint16 index, model::CommandCode command) {
            return comms::keptOutcome(app.run, kl::test::sendToBranch(app, branch, index, command));
        };
        // Appends the statuses only when they differ from the last entry, so repeated
        // notifications of the same state add nothing.
        services.statusChanged = [this] {
            QStringList statuses;
            for (const model::ClockRecord& clock : clocks)
                statuses << clock.StatusText;
            if (history.isEmpty() || history.back() != statuses)
                history << statuses;
        };
        // No pause between steps, so the runs finish quickly.
        services.timing.pause = std::chrono::milliseconds(0);
    }
    // Unhooks the progress window so app keeps no pointer to this fixture's member once the test
    // ends.
    void TearDown() override { app.setProgressWindow(nullptr); }

    void startSecondClock(const QJsonObject& scenario) {
        second = std::make_unique<R7ClockSim>();
        // A fatal assertion here returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(second->start(scenario)) << second->failure().toStdString();
        app.ClockTable[1].RemotePort = QString::number(second->port());
    }

    // The working list as the window makes it, both clocks ticked.
    void tickBoth() {
        clocks = app.ClockTable;
        for (model::ClockRecord& clock : clocks)
            clock.Selected = true;
    }

    // The three warnings answered Yes and `chosen` picked.
    bool runUpdate(const QString& chosen) {
        // Answers are used in order: two Yes answers, the file choice, then a final Yes.
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        dialogs.queueChoice(chosen);
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        return clock_service::factoryFirmwareUpload(app, clocks, services);
    }

    static QStringList requests(const R7ClockSim& clock) {
        QStringList list;
        for (const R7Request& request : clock.journal())
            list << request.method + ' ' + request.path;
        return list;
    }

    ScriptedDialogs dialogs;
    RecordingProgress progress;
    comms::ProgramClockingStore clockings{app};
    devices::r7::R7FamilyBranch branch{familyServices.services(), facts(), clockings};
    std::unique_ptr<R7ClockSim> second;
    std::vector<model::ClockRecord> clocks;
    clock_service::FactoryRunServices services;
    QList<QStringList> history;
};

// Clock 0 gets 403 on its upload and is marked failed; the second clock still runs through, yet
// the whole run returns false.
TEST_F(FactoryFirmwareTest, AFailedClockIsMarkedAndTheOthersAreStillUpdated) {
    startClock({{"faults", QJsonObject{{"PUT /application.bin", QJsonObject{{"status", 403}}}}}});
    ASSERT_NO_FATAL_FAILURE(startSecondClock({{"user", "admin"},
                                              {"password", "1234"},
                                              {"version", QJsonObject{{"Firmware", "0.0.4.2"}}}}));
    tickBoth();

    EXPECT_FALSE(runUpdate(folder.filePath("chosen/fw.bin")));

    EXPECT_EQ(clocks[0].StatusText, "***Failed***");
    EXPECT_EQ(clocks[1].StatusText, "Successfully updated :-)");
    EXPECT_TRUE(history.contains(QStringList({"Pending", "Pending"})));
    EXPECT_TRUE(history.contains(QStringList({"***Failed***", "Uploading firmware metadata"})));
    // The second clock: the old image removed before the version check, then the image
    // fetched, its facts in the older firmware's checksum form, and the reset.
    const QList<R7Request> journal = second->journal();
    QStringList served = requests(*second);
    served.removeFirst(); // the poll before the steps
    EXPECT_EQ(served,
              QStringList({"PUT /application.bin", "GET /API/Version", "PUT /application.bin",
                           "POST /API/Firmware", "POST /API/Reset"}));
    // 2700 bytes is the whole fw.bin image, nine bytes times 300.
    EXPECT_EQ(journal[3].bodyLength, 2700);
    EXPECT_TRUE(journal[4].body.contains(app.FirmwareCrc.FileCrcAlt.toUtf8()));
    // The first clock failed on its first upload request, so it was never asked for its version.
    EXPECT_FALSE(requests(*sim).contains("GET /API/Version"));
    // The failed clock closed the progress window; the next clock opened it again.
    EXPECT_EQ(progress.calls.filter("open").size(), 2);
    EXPECT_TRUE(progress.calls.contains("show Back Door (IP:127.0.0.1)"));
    EXPECT_EQ(progress.calls.back(), "close");
    const QString box = dialogs.asked().back().text;
    EXPECT_TRUE(box.startsWith("Failed!\r\nNew firmware was not uploaded to 1 of 2 time clocks"))
        << box.toStdString();
    // The upload flag is cleared once the run ends, failure included.
    EXPECT_FALSE(app.run.FirmwareUploadStart);
}

// With two successes the progress window opens once and the success text is shown.
TEST_F(FactoryFirmwareTest, SuccessOnlyWhenEveryClockWasUpdated) {
    startClock();
    ASSERT_NO_FATAL_FAILURE(startSecondClock({{"user", "admin"}, {"password", "1234"}}));
    tickBoth();

    EXPECT_TRUE(runUpdate(folder.filePath("chosen/fw.bin")));

    EXPECT_EQ(clocks[0].StatusText, "Successfully updated :-)");
    EXPECT_EQ(clocks[1].StatusText, "Successfully updated :-)");
    EXPECT_EQ(dialogs.asked().back().text, clock_service::FirmwareSuccessText);
    EXPECT_EQ(progress.calls.filter("open").size(), 1);
}

// Clock 0 shows Pending though only the disabled clock 1 is ticked, so marking comes before the
// selection check and no request is sent.
TEST_F(FactoryFirmwareTest, NothingTickedMarksPendingAndAsksForASelection) {
    startClock();
    clocks = app.ClockTable;
    clocks[1].Selected = true;
    clocks[1].Enabled = false; // ticked by "Sel All" but never served

    EXPECT_FALSE(clock_service::factoryFirmwareUpload(app, clocks, services));

    EXPECT_EQ(clocks[0].StatusText, "Pending");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, "At least one TimeClock needs to be selected");
    EXPECT_EQ(dialogs.asked()[0].title, "Selection Required!");
    EXPECT_TRUE(sim->journal().isEmpty());
}

// An empty image stops the run before any clock is contacted, and one failure box is shown.
TEST_F(FactoryFirmwareTest, AnEmptyImageStopsBeforeAnyClock) {
    startClock();
    ASSERT_NO_FATAL_FAILURE(startSecondClock({{"user", "admin"}, {"password", "1234"}}));
    tickBoth();
    folder.writeFile("chosen/empty.bin", {});

    EXPECT_FALSE(runUpdate(folder.filePath("chosen/empty.bin")));

    EXPECT_EQ(dialogs.asked().back().text,
              "Couldn't Upload Tempovant Time Clock firmware.\r\nPlease try again, TimeClock my "
              "have been inuse.");
    EXPECT_TRUE(sim->journal().isEmpty());
    EXPECT_TRUE(second->journal().isEmpty());
}

// Status 500 on the second clock's Model request marks only that clock failed, while clock 0 gets
// its model and then a reset. The access loop then sends true in its body and marks clock 0 saved.
TEST_F(FactoryFirmwareTest, ModelAndMenuAccessMarkEachClock) {
    startClock();
    ASSERT_NO_FATAL_FAILURE(startSecondClock(
        {{"user", "admin"},
         {"password", "1234"},
         {"faults", QJsonObject{{"POST /API/Model", QJsonObject{{"status", 500}}}}}}));
    tickBoth();

    clock_service::factorySetModel(app, clocks, services);
    EXPECT_EQ(app.R7Model.Model, "Z7-UZI");
    EXPECT_EQ(clocks[0].StatusText, "Model set OK");
    EXPECT_EQ(clocks[1].StatusText, "Failed!!!");
    EXPECT_EQ(requests(*sim), QStringList({"POST /API/Model", "POST /API/Reset"}));

    clock_service::factorySetDdmmAccess(app, clocks, services, true);
    EXPECT_EQ(clocks[0].StatusText, "Saved OK");
    EXPECT_TRUE(sim->journal().back().body.contains("true"));
    EXPECT_TRUE(progress.calls.isEmpty()); // these loops never open the progress window
}

} // namespace
} // namespace kl::test
