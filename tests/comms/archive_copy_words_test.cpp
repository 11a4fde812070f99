// A download whose payroll files took every clocking and whose clock is cleared, but whose
// archive file refused every write, the second try too: the run still fails, as the archive
// lacks clockings the site must copy there, but its words say what was done, where the
// clockings are and which archive file lacks them, never that the command was not carried out.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "comms/command_line_exit.h"
#include "faulty_disk_site.h"

namespace kl::test {
namespace {

using model::DeviceFamily;

class ArchiveCopyWordsTest : public FaultyDiskSite,
                             public ::testing::WithParamInterface<DeviceFamily> {};

TEST_P(ArchiveCopyWordsTest, ARunWhoseArchiveCopyAloneFailedSaysWhereTheClockingsAre) {
    ASSERT_NO_FATAL_FAILURE(addClock(GetParam()));
    EXPECT_EQ(runProgram("*/Archive/Primary/Transactions_*", {{"KL_FLUSH_FAULT_CALL", "write"}}),
              comms::CommandLineExit::CommandFailed)
        << stderrText.toStdString();
    EXPECT_EQ(dataLines("Transactions.txt").size(), 2);
    EXPECT_TRUE(resultMessages().contains("FAILED!")) << resultMessages().join('|').toStdString();
    const QRegularExpression said(
        "the payroll files hold the downloaded clockings and the clock is cleared of them, but "
        "their archive copy failed: Cannot write [^:]*/Archive/Primary/Transactions_[0-9]+\\.txt: "
        "No space left on device");
    const QString runLog = QString::fromLatin1(data("ERROR.TXT"));
    for (const QString& place : {stderrText, runLog})
        EXPECT_TRUE(place.contains(said)) << place.toStdString();
    for (const QString& place : {stderrText, runLog, QString::fromLatin1(data("CMD_STATUS.TXT"))})
        EXPECT_FALSE(place.contains("not carried out")) << place.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, ArchiveCopyWordsTest,
                         ::testing::Values(DeviceFamily::Legacy, DeviceFamily::R7,
                                           DeviceFamily::FaceTerminal, DeviceFamily::ZkTeco));

} // namespace
} // namespace kl::test
