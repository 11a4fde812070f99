// Pending records earlier versions of the page download (command 24) wrote, whose JSON reader
// wrote some numbers otherwise ("1000.0" for a card sent as 1e3, "7.0" for a TimeStampID sent as
// 7e0), and the first of which named a timestamp by its TimeStampID alone
// (tests/earlier_versions): the timestamps they saved are met again after the update and not
// saved a second time, and the pending record this version writes knows them as the version
// before it did.
#include <QJsonArray>
#include <QJsonDocument>

#include "cloud_clocking_fixture.h"
#include "device_common/pending_record.h"
#include "support/earlier_versions.h"

namespace {

using namespace kl::test;

class CloudEarlierRecordTest : public CloudClockingTransfer {
protected:
    // A service that answers the first listing with the page the earlier versions saved, as it
    // stands, and acknowledges none of it (it holds none); a program folder with no record of a
    // download, or with the pending record `version` wrote.
    bool downloadThePageSavedBefore(kl::test::CloudSim& service, const QString& version = {}) {
        startAfresh();
        QFile page(earlierVersionFile(u"cloud_timestamps.json"_s));
        if (!page.open(QIODevice::ReadOnly))
            return false;
        const QJsonObject served{{"path", "/APIv2/rest/Timesheets/TimeStamps"},
                                 {"method", "GET"},
                                 {"times", 1},
                                 {"status", 200},
                                 {"body", QString::fromUtf8(page.readAll())}};
        if (!version.isEmpty())
            QFile::copy(earlierVersionFile(version + u"/cloud_pending_record.txt"_s),
                        pendingPath());
        return runAgainst(
            service, QJsonDocument(QJsonObject{{"faults", QJsonArray{served}}}).toJson(),
            link.ConnectionType, link.APIMode, kl::model::Command::DownloadClockingsFromCloud);
    }
    QString pendingPath() const { return kl::device_common::PendingRecord(clocks[0]).path(); }
};

TEST_F(CloudEarlierRecordTest, TimestampsAnEarlierVersionSavedAreNotSavedAgain) {
    for (const QString& version : {u"be20d79b"_s, u"eeadae50"_s}) {
        SCOPED_TRACE(version.toStdString());
        kl::test::CloudSim service;
        downloadThePageSavedBefore(service, version);
        EXPECT_TRUE(exportedLines().isEmpty()) << exportedLines().join('|').toStdString();
        EXPECT_FALSE(result.contains(u"changed at the service"_s)) << result.toStdString();
    }
}

TEST_F(CloudEarlierRecordTest, ThePendingRecordNamesTheTimestampsAsTheVersionBeforeDid) {
    kl::test::CloudSim service;
    EXPECT_FALSE(downloadThePageSavedBefore(service));
    EXPECT_EQ(exportedLines().size(), 5);
    EXPECT_EQ(identitiesMissingFrom(pendingPath(), u"be20d79b/cloud_pending_record.txt"_s),
              QStringList());
}

} // namespace
