#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "../devices/r7/r7_clock_sim.h"
#include "scheduler/payroll_alarm_fixture.h"
#include "settings/export_folder_check.h"
#include "settings/settings_cycle.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

// The export file cannot be written (a link to /dev/full stands in its place, which the export
// refuses before it writes as a full disk refuses it while it writes): two runs, one mail; once
// it can be written the clockings come down.
TEST_F(PayrollAlarm, AnExportThatCannotBeWrittenIsMailedOnceAndEndsWhenItSaves) {
    const QString exportFile = folder.filePath("Data/Transactions.txt");
    ASSERT_TRUE(QFile::link("/dev/full", exportFile));
    ASSERT_TRUE(startSchedule("{" + ThreeClockings + "}"));

    ASSERT_TRUE(runOnce());
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(sink.mails().size(), 1) << auditLog().toStdString();
    expectNamed(mailedLines("Clock=1.1(Clock 1)")[0], "Clock=1.1(Clock 1)",
                "Failed to save clockings to file!");
    EXPECT_TRUE(mailedLines("Clock=1.1(Clock 1)")[0][0].contains(exportFile));

    ASSERT_TRUE(QFile::remove(exportFile));
    ASSERT_TRUE(runOnce());
    EXPECT_EQ(dataLines("Transactions.txt").size(), 3);
    EXPECT_EQ(sink.mails().size(), 1);
}

// A payroll folder that is not there: once the dashboard's check has found it, every download
// is turned into a status request, said once over two runs; before, the save says it.
TEST_F(PayrollAlarm, AMissingExportFolderIsMailedOnce) {
    ASSERT_TRUE(startSchedule(
        "{" + ThreeClockings + "}", 1, {},
        {"ClockImportExportDir1=" + folder.filePath("Gone"), "TransFileFormat1=CSV"}));
    const QString clockLine = "Clock=1.1(Clock 1)";

    ASSERT_TRUE(runOnce());
    ASSERT_EQ(sink.mails().size(), 1);
    expectNamed(mailedLines(clockLine)[0], clockLine,
                "Failed to save clockings to file! The folder of export slot 1 does not exist");

    settings::subCheckExportDirectories(app);
    ASSERT_TRUE(runOnce());
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(sink.mails().size(), 2);
    expectNamed(mailedLines(clockLine)[1], clockLine,
                "Download Aborted: Export directory problem has been detected! [On Alternate(1)]");
}

// A legacy clock that answers every end transaction of two runs NACK, then ACK, then NACK again:
// the refused clear is mailed once for the first two runs, and again once it came back after a
// run that cleared. (The link asks three times before it takes a NACK.)
TEST_F(PayrollAlarm, ALegacyClearRefusedIsMailedOnceAndAgainOnlyAfterItCleared) {
    ASSERT_TRUE(startSchedule(
        R"({"replies": {"ETP": [{"payload": "NACK", "times": 6}, {}, {"payload": "NACK"}]}, )" +
        ThreeClockings + "}"));

    ASSERT_TRUE(runOnce());
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(sink.mails().size(), 1);
    expectNamed(mailedLines("Clock=1.1(Clock 1)")[0], "Clock=1.1(Clock 1)",
                "the clock did not confirm the clear (End Transaction Not Acknowledged); the "
                "clockings saved stay on the clock and come again with the next download");

    ASSERT_TRUE(runOnce());
    EXPECT_EQ(sink.mails().size(), 1);
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(sink.mails().size(), 2) << auditLog().toStdString();
    // The clock cleared by the run before holds nothing this time: nothing saved stays on it.
    const QStringList second = mailedLines("Clock=1.1(Clock 1)")[1];
    expectNamed(second, "Clock=1.1(Clock 1)",
                "the clock did not confirm the clear (End Transaction Not Acknowledged)");
    EXPECT_FALSE(second.join("").contains("stay on the clock")) << second.join("").toStdString();
    EXPECT_EQ(dataLines("Transactions.txt").size(), 3);
}

// An R7 clock whose DELETE of the saved clockings answers 500 twice: one mail naming the clock
// and the clock's failure, beside a legacy clock whose payroll flows and is never named.
TEST_F(PayrollAlarm, AnR7ClearRefusedIsMailedOnceBesideAClockWhosePayrollFlows) {
    R7ClockSim r7;
    ASSERT_TRUE(r7.start(QJsonObject{
        {"user", ""},
        {"password", ""},
        {"clockings", numberedClockings(2)},
        {"faults",
         QJsonObject{{"DELETE /API/Clockings", QJsonObject{{"status", 500}, {"times", 2}}}}}}))
        << r7.failure().toStdString();
    TestClock dock = tcpClock("2", "Dock", r7.port());
    dock.family = model::DeviceFamily::R7;
    ASSERT_TRUE(startSchedule("{" + ThreeClockings + "}", 1, {dock}));

    ASSERT_TRUE(runOnce());
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(sink.mails().size(), 1);
    expectNamed(mailedLines("Clock=1.2(Dock)")[0], "Clock=1.2(Dock)",
                "Failed to clear! The clock's server failed: status 500");
    EXPECT_TRUE(mailedLines("Clock=1.1(Clock 1)")[0].isEmpty());

    ASSERT_TRUE(runOnce());
    EXPECT_EQ(sink.mails().size(), 1);
    const qsizetype deletes = std::ranges::count_if(r7.journal(), [](const R7Request& request) {
        return request.method == "DELETE" && request.path.startsWith("/API/Clockings");
    });
    EXPECT_EQ(deletes, 3);
    EXPECT_EQ(dataLines("Transactions.txt").size(), 5);
}

// A clock line that cannot be read beside the clock: it is mailed once over two runs, and again
// once a settings load finds it changed.
TEST_F(PayrollAlarm, AnUnreadableClockLineIsMailedOncePerChange) {
    site.moreSections = {"Clock1=1,2,E,N,10"};
    ASSERT_TRUE(startSchedule("{}"));
    const QByteArray named = "[CLOCKS] Clock1 cannot be read, so no run serves its clock: ";

    ASSERT_TRUE(runOnce());
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(sink.mails().size(), 1) << auditLog().toStdString();
    EXPECT_TRUE(sink.mails()[0].contains(named + "it is cut short: it holds 5 fields"))
        << sink.mails()[0].toStdString();

    site.moreSections = {"Clock1=1,2,E,N"};
    writeSite();
    ASSERT_TRUE(settings::blnReadIniFiles(app));
    ASSERT_TRUE(runOnce());
    ASSERT_EQ(sink.mails().size(), 2);
    EXPECT_TRUE(sink.mails()[1].contains(named + "it is cut short: it holds 4 fields"))
        << sink.mails()[1].toStdString();
}

} // namespace
} // namespace kl::test
