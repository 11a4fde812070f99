// A face terminal holding many more pages than a download reads before it saves and clears its
// first block: every clocking reaches the export once, and the listing requests grow with the
// pages, not with their square, as they would were each block to walk the listing from its head.
#include <QJsonArray>

#include "devices/face_terminal/face_download_fixture.h"

namespace kl::test {
namespace {

TEST_F(FaceDownloadTest, ATerminalOfManyPagesIsListedInRequestsGrowingWithItsPages) {
    constexpr int PageSize = 5;
    constexpr int Pages = 40;
    const QJsonObject keepsDeleted{
        {"POST /newDeleteRecordsByUnixTime", QJsonObject{{"noopDelete", true}}}};
    // A terminal that keeps to time ranges is listed at its first page for each block, and the
    // block's range listed, then listed again before its delete, each to the empty page that
    // ends it; one that keeps to none is read whole once, and once again before its delete.
    const struct {
        const char* name;
        QJsonObject terminal;
        bool emptied;
        int listingsAPage;
    } cases[] = {
        {"deleting what it is told", {}, true, 6},
        {"deleting, its index counting records", {{"index", "records"}}, true, 6},
        {"ignoring the range, read whole", {{"ignoresRange", true}}, true, 2},
        {"ignoring the range, its index counting records",
         {{"ignoresRange", true}, {"index", "records"}},
         true,
         2},
        {"keeping what it deletes", {{"faults", keepsDeleted}}, false, 6},
    };
    family.settings.PaginationSize = QString::number(PageSize);
    const QJsonArray records = distinctRecords(PageSize * Pages);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        QJsonObject terminal = c.terminal;
        terminal["records"] = records;
        startTerminal(terminal);
        EXPECT_EQ(download(), c.emptied) << resultText.toStdString();
        EXPECT_EQ(exported().size(), records.size());
        expectNoneLostOrTwice(records);
        EXPECT_EQ(sim->records().size(), c.emptied ? 0 : records.size());
        EXPECT_LE(requests("/newFindRecords").size(), c.listingsAPage * Pages + 10);
    }
}

} // namespace
} // namespace kl::test
