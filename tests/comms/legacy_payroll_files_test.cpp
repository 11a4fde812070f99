// A legacy clock's download as the program writes its files, against the legacy clock
// simulator: what the program's export and archive writers make of the clockings.

#include <QRegularExpression>

#include "legacy/commands/numbered_clockings.h"
#include "support/legacy_program_fixture.h"

namespace {

using kl::test::LegacyProgramTest;
using kl::test::oneClockingABlock;

constexpr kl::model::CommandCode WithClear = 7;

const QString Clocking = "0001.0002,I,1001,20/09/2024,08:00:00,,,,,,";

// A line the payroll export cannot take (a stray quote) is kept aside in the reject file and
// told with the clock's EOT; the other is saved and the clock is cleared.
TEST_F(LegacyProgramTest, ALineThePayrollExportRefusesIsKeptAsideAndTold) {
    ASSERT_TRUE(
        startSim(oneClockingABlock({Clocking, "0001.0002,I,\"1002,20/09/2024,08:01:00,,,,,,"})));
    addClock("2");
    app.settings.RepeatEnabled = true;
    engine.subStartComms(WithClear);

    const QStringList shown = clockLines();
    const qsizetype done = shown.lastIndexOf("Clock # 1.2 -   Received ACK  Download Complete");
    ASSERT_GE(done, 0) << shown.join('\n').toStdString();
    ASSERT_LT(done + 1, shown.size()) << shown.join('\n').toStdString();
    EXPECT_EQ(shown[done + 1], "Clock # 1.2 -   Received EOT: Clock Memory Cleared  1 clocking "
                               "saved  1 clocking line(s) rejected, kept in "
                               "Rejected_Transactions.txt");
    EXPECT_EQ(folder.readFile("data/Transactions.txt").count("\r\n"), 1);
    EXPECT_TRUE(folder.readFile("data/Rejected_Transactions.txt").contains("\"1002"));
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
}

// The export is the record: a failed archive copy is told and fails the clock's result, but
// the end transaction still follows, or every later download would export them again.
TEST_F(LegacyProgramTest, AFailedArchiveCopyIsToldButTheEndTransactionFollows) {
    ASSERT_TRUE(startSim(oneClockingABlock({Clocking})));
    addClock("2");
    app.settings.RepeatEnabled = true;
    app.flags.UnattendedMode = true;
    // A file where the archive's folder belongs: no archive copy can be written.
    folder.writeFile("Archive", "");
    engine.subStartComms(WithClear);

    EXPECT_TRUE(clockLines().contains("Clock # 1.2 -   Received EOT: Clock Memory Cleared  1 "
                                      "clocking saved  Archive Copy Failed"))
        << clockLines().join('\n').toStdString();
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
    EXPECT_EQ(folder.readFile("data/Transactions.txt").count("\r\n"), 1);
    EXPECT_TRUE(auditLog().contains("the payroll files hold the downloaded clockings and the "
                                    "clock is cleared of them, but their archive copy failed: "
                                    "Cannot create the folder "));
    EXPECT_EQ(resultLines().filter(QRegularExpression("(Success|FAILED!)$")),
              QStringList{"0001.0002,Door 2,IP:127.0.0.1,FAILED!"});
}

} // namespace
