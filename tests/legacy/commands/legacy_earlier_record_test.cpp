// A pending record the first version that kept one wrote (tests/earlier_versions): it named a
// legacy clocking by its line as received, where identities now escape a "|" or "\" in it. The
// lines it saved are met again after the update and not saved a second time.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "device_common/pending_record.h"
#include "legacy_branch_fixture.h"
#include "support/earlier_versions.h"

namespace {

using kl::test::LegacyBranchTest;

constexpr kl::model::CommandCode WithClear = 7;

TEST_F(LegacyBranchTest, LinesTheFirstPendingRecordNamedAsReceivedAreNotSavedAgain) {
    QFile served(kl::test::earlierVersionFile("legacy_clockings.txt"));
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    QJsonArray clockings;
    for (const QByteArray& line : served.readAll().split('\n'))
        if (!line.isEmpty())
            clockings.append(QString::fromLatin1(line));
    ASSERT_TRUE(startSim(
        QJsonDocument(QJsonObject{{"clockings", clockings}, {"clockingsPerBlock", 2}}).toJson()));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    ASSERT_TRUE(QFile::copy(kl::test::earlierVersionFile("eeadae50/legacy_pending_record.txt"),
                            kl::device_common::PendingRecord(clockTable[0]).path()));
    run(WithClear);
    EXPECT_EQ(exportedCount(), 0);
    EXPECT_EQ(received().filter(" ETP ").size(), 1) << received().join('|').toStdString();
}

} // namespace
