// Pending records earlier versions wrote, whose JSON reader wrote a person's id sent as a number
// otherwise ("1000.0" for 1e3, "1.5" for 1.50, "0" for -0), and the first of which named a record
// by its time and person alone (tests/earlier_versions): the records they saved are met again
// after the update and not saved a second time, and the pending record this version writes
// knows them as the version before it did.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "device_common/pending_record.h"
#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_terminal_fixture.h"
#include "support/earlier_versions.h"

namespace kl::test {
namespace {

using namespace devices::face_terminal;

class FaceEarlierRecordTest : public FaceTerminalTest {
protected:
    // The terminal holds the records an earlier version saved, as it served them to it, and
    // the program folder holds no record of a download.
    void holdTheRecordsSavedBefore(const QJsonObject& faults = {}) {
        QFile records(earlierVersionFile("face_records.json"));
        ASSERT_TRUE(records.open(QIODevice::ReadOnly));
        startTerminal(
            {{"records", QJsonDocument::fromJson(records.readAll()).array()}, {"faults", faults}});
        QFile::remove(clockings.exportPath());
        QFile::remove(pendingPath());
    }
    QString pendingPath() const { return device_common::PendingRecord(clock).path(); }

    bool download(QString& resultText) {
        FaceCall downloading = call();
        FaceDownload got;
        const bool result = blnUface_GetClockings(clockings, downloading, true, got);
        resultText = downloading.resultText;
        return result;
    }
};

TEST_F(FaceEarlierRecordTest, RecordsAnEarlierVersionSavedAreNotSavedAgain) {
    for (const QString version : {"be20d79b", "eeadae50"}) {
        SCOPED_TRACE(version.toStdString());
        ASSERT_NO_FATAL_FAILURE(holdTheRecordsSavedBefore());
        ASSERT_TRUE(
            QFile::copy(earlierVersionFile(version + "/face_pending_record.txt"), pendingPath()));
        QString resultText;
        EXPECT_TRUE(download(resultText)) << resultText.toStdString();
        EXPECT_TRUE(clockings.exportedLines().isEmpty())
            << clockings.exportedLines().join('|').toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
    }
}

TEST_F(FaceEarlierRecordTest, ThePendingRecordNamesTheRecordsAsTheVersionBeforeDid) {
    ASSERT_NO_FATAL_FAILURE(holdTheRecordsSavedBefore(
        {{"POST /newDeleteRecordsByUnixTime", QJsonObject{{"status", 500}}}}));
    QString resultText;
    EXPECT_FALSE(download(resultText));
    EXPECT_EQ(clockings.exportedLines().size(), 5);
    EXPECT_EQ(identitiesMissingFrom(pendingPath(), "be20d79b/face_pending_record.txt"),
              QStringList());
}

} // namespace
} // namespace kl::test
