// Pending records earlier versions wrote, whose JSON reader wrote some numbers otherwise
// ("1000.0" for a card sent as 1e3, "1.5" for 1.50, "0" for -0), and the first of which named a
// clocking by its ID, card and time alone (tests/earlier_versions): the clockings they saved
// are met again after the update and not saved a second time, and the pending record this
// version writes knows them as the version before did, so that going back to it doubles
// nothing either.
#include <QFile>

#include "device_common/pending_record.h"
#include "devices/r7/r7_download_fixture.h"
#include "support/earlier_versions.h"

namespace kl::test {
namespace {

class R7EarlierRecordTest : public R7DownloadTest {
protected:
    // The clock holds the clockings the version before saved, as it served them to it.
    void holdTheClockingsSavedBefore(const QJsonObject& faults = {}) {
        startClock(
            {{"clockingsFile", earlierVersionFile("r7_clockings.jsonl")}, {"faults", faults}});
        forgetEarlierDownloads();
    }

    QString pendingPath() const { return device_common::PendingRecord(clock).path(); }
};

// The clock still holds what an earlier version saved, its clear having failed: each is
// cleared, none written again.
TEST_F(R7EarlierRecordTest, ClockingsAnEarlierVersionSavedAreNotSavedAgain) {
    for (const QString version : {"be20d79b", "eeadae50"}) {
        SCOPED_TRACE(version.toStdString());
        ASSERT_NO_FATAL_FAILURE(holdTheClockingsSavedBefore());
        ASSERT_TRUE(
            QFile::copy(earlierVersionFile(version + "/r7_pending_record.txt"), pendingPath()));
        ASSERT_TRUE(download(true)) << resultText.toStdString();
        EXPECT_EQ(resultText, "Download Complete, 0 clockings saved");
        EXPECT_TRUE(exported().isEmpty()) << exported().join('|').toStdString();
        EXPECT_EQ(clockingsLeft(), 0);
    }
}

// This version saves the clockings and its clear fails: its pending record holds every identity
// the version before it gave them, so that version, run again, would not save them again.
TEST_F(R7EarlierRecordTest, ThePendingRecordNamesTheClockingsAsTheVersionBeforeDid) {
    ASSERT_NO_FATAL_FAILURE(
        holdTheClockingsSavedBefore({{"DELETE /API/Clockings", QJsonObject{{"status", 500}}}}));
    EXPECT_FALSE(download(true));
    EXPECT_EQ(exported().size(), 6);
    EXPECT_EQ(identitiesMissingFrom(pendingPath(), "be20d79b/r7_pending_record.txt"),
              QStringList());
}

} // namespace
} // namespace kl::test
