/*
 * Checks the region rules and the regions file. checkNewRegion returns a message, the field to
 * focus and the normalised Site.Clock text. regionRowText lays out a list row by the sort choice,
 * and isSiteClockKey filters keystrokes. blnExportRegions writes kept regions, which
 * blnLoadRegions reads back into the app.
 */
#include <gtest/gtest.h>

#include "clocks/region_rules.h"
#include "settings/data_files_fixture.h"
#include "settings/reference_lists.h"

namespace {

using kl::clocks::RegionField;
using kl::clocks::RegionSort;
using kl::model::RegionRecord;

RegionRecord region(const QString& name, const QString& siteClock, bool kept = true) {
    RegionRecord r;
    r.Kept = kept;
    r.RegionName = name;
    r.SiteClock = siteClock;
    return r;
}

TEST(CheckNewRegion, AppliesTheRulesInOrder) {
    const std::vector<RegionRecord> working = {region("North", "1.1"), region("Gone", "2.2", false),
                                               region("Old", "0007.0003")};
    struct Case {
        QString name, site, clock;
        QString message;
        RegionField focus;
        QString siteClock;
    };
    // An empty message means the region passes, with siteClock built from the numbers: "007" and
    // "3" give "7.3", and "2.5" and "3.5" round half to even into "2.4". "01" and "1.0" give 1.1,
    // which North already holds. Unkept regions still block: "gone" and 2.2 are refused.
    const Case cases[] = {
        {"South", "007", "3", "", RegionField::Name, "7.3"},
        {"South", "2.5", "3.5", "", RegionField::Name, "2.4"},
        {"South", "-1", "0", "", RegionField::Name, "-1.0"},
        {"North ", "5", "5", "", RegionField::Name, "5.5"},
        {"", "1", "1", "Region needs to be entered!", RegionField::Name, ""},
        {"A,B", "5", "5", "Region Name must not contain a comma!", RegionField::Name, ""},
        {"South", "", "1", "Site setting required!", RegionField::Site, ""},
        {"South", "1..2", "1", "Site setting formating problem!", RegionField::Site, ""},
        {"South", "99999", "1", "Site setting out of range!", RegionField::Site, ""},
        {"South", "1", "", "Clock setting required!", RegionField::Clock, ""},
        {"South", "1", "x", "Clock setting formating problem!", RegionField::Clock, ""},
        {"South", "1", "32768", "Clock setting out of range!", RegionField::Clock, ""},
        {"South", "01", "1.0", "Clock Site.Clock already in use!", RegionField::Clock, ""},
        {"South", "2", "2", "Clock Site.Clock already in use!", RegionField::Clock, ""},
        {"NORTH", "5", "5", "Region Name already in use!", RegionField::Name, ""},
        {"gone", "5", "5", "Region Name already in use!", RegionField::Name, ""},
    };
    for (const Case& c : cases) {
        const auto check = kl::clocks::checkNewRegion(working, c.name, c.site, c.clock);
        const std::string label = (c.name + "|" + c.site + "|" + c.clock).toStdString();
        EXPECT_EQ(check.message, c.message) << label;
        EXPECT_EQ(check.focus, c.focus) << label;
        EXPECT_EQ(check.siteClock, c.siteClock) << label;
    }
}

TEST(RegionRowText, FollowsTheSortChoice) {
    const RegionRecord r = region("North", "7.3");
    EXPECT_EQ(kl::clocks::regionRowText(r, RegionSort::ByName), "North (7.3)");
    EXPECT_EQ(kl::clocks::regionRowText(r, RegionSort::BySiteClock), "7.3 (North)");
}

TEST(IsSiteClockKey, TakesDigitsBackspaceEnterAndDot) {
    // Digits, the dot, backspace and carriage return pass; letters, signs, the comma, space and
    // other control keys do not.
    for (const QChar key : QStringLiteral("0123456789.\b\r"))
        EXPECT_TRUE(kl::clocks::isSiteClockKey(key)) << int(key.unicode());
    for (const QChar key : QStringLiteral("a-+, \x16"))
        EXPECT_FALSE(kl::clocks::isSiteClockKey(key)) << int(key.unicode());
}

class RegionsFile : public kl::test::DataFilesTest {};

TEST_F(RegionsFile, SaveWritesKeptRegionsAndLoadsBack) {
    // A header line and CRLF ends are written, unkept regions are dropped, and "Süd" is written
    // with its ü as the single byte 0xFC yet loads back as "Süd".
    folder.writeFile("Regions.txt", "Region,SiteClock\r\nOld,9.9\r\n");
    const std::vector<RegionRecord> working = {region("North", "7.3"), region("Gone", "2.2", false),
                                               region("Süd", "1.1")};
    QString failure;
    ASSERT_TRUE(kl::clocks::blnExportRegions(working, failure)) << failure.toStdString();
    EXPECT_EQ(folder.readFile("Regions.txt"), QByteArray("Region,SiteClock\r\nNorth,7.3\r\nS\xFC"
                                                         "d,1.1\r\n"));

    kl::settings::blnLoadRegions(app);
    ASSERT_EQ(app.RegionTable.size(), 2u);
    EXPECT_EQ(app.RegionTable[0].RegionName, "North");
    EXPECT_EQ(app.RegionTable[0].SiteClock, "7.3");
    EXPECT_EQ(app.RegionTable[1].RegionName, "Süd");
}

TEST_F(RegionsFile, AFailedSaveKeepsTheOldFile) {
    folder.writeFile("Regions.txt", "Region,SiteClock\r\nOld,9.9\r\n");
    // A read-only file makes the save fail with a reason, and the old contents stay.
    ASSERT_EQ(chmod(QFile::encodeName(folder.filePath("Regions.txt")).constData(), 0444), 0);
    QString failure;
    EXPECT_FALSE(kl::clocks::blnExportRegions({region("North", "7.3")}, failure));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(folder.readFile("Regions.txt"), QByteArray("Region,SiteClock\r\nOld,9.9\r\n"));
}

} // namespace
