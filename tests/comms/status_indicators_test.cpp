/*
 * Checks how subSystemCheck turns the link settings and export folders in an AppContext into
 * StatusIcons, and which regional date formats blnCheckRegionalDateFormat warns about. Each call
 * of subSystemCheck is one tick. The link cases show that a link warning holds steady from tick to
 * tick. The path test shows that a missing export folder makes the path warning blink on and off,
 * and that creating the folder clears both path icons on the next tick.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "comms/status_indicators.h"
#include "state/app_context.h"
#include "support/temp_program_folder.h"

namespace {

using kl::comms::StatusIcons;

// One link state (enabled flag, connection type text, connected flag) and the icons it must light.
struct LinkCase {
    const char* name;
    bool enabled;
    const char* mode;
    bool connected;
    StatusIcons icons;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusCheck : public ::testing::TestWithParam<LinkCase> {
protected:
    // Only slot 0 gets a format and a folder that exists; "-" in slots 1 to 4 keeps them out of
    // the folder check, so the link cases see no path warning.
    StatusCheck() {
        QDir().mkpath(folder.filePath("Data"));
        app.settings.ClockImportExportDir[0] = folder.filePath("Data");
        app.settings.TransFileFormat[0] = "TXT";
        for (int slot = 1; slot < 5; ++slot)
            app.settings.TransFileFormat[slot] = "-";
    }

    kl::test::TempProgramFolder folder;
    kl::state::AppContext app;
};

// Cloud, CloudWarning, DataBase, DBWarning, Path, PathWarning.
INSTANTIATE_TEST_SUITE_P(
    Icons, StatusCheck,
    ::testing::Values(
        LinkCase{"IntegrationOff", false, "TempovantV3", false, {true, false, false, false}},
        LinkCase{"DatabaseDown", true, "TempovantV3", false, {false, false, true, true}},
        LinkCase{"DatabaseUp", true, "TempovantV3", true, {false, false, true, false}},
        LinkCase{
            "CloudPushDown", true, "Tempovant Cloud (Push)", false, {true, true, false, false}},
        LinkCase{"CloudApiV2Up", true, "tempovant cloud apiv2", true, {true, false, false, false}},
        LinkCase{"CloudPullDown",
                 true,
                 "Tempovant Cloud APIv1(Pull)",
                 false,
                 {true, true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// The cloud modes differ in spelling and case ("tempovant cloud apiv2" against "Tempovant Cloud
// (Push)"), yet each must light the cloud icon rather than the database one.
TEST_P(StatusCheck, ShowsTheLinkIconWithASteadyWarningWhileNotConnected) {
    app.ExtDbSettings.Enabled = GetParam().enabled;
    app.ExtDbSettings.ConnectionType = GetParam().mode;
    app.ExtDbSettings.Connected = GetParam().connected;
    StatusIcons icons;
    // Two ticks: a blinking warning would differ between them, so matching the expected icons on
    // both proves the warning steady.
    for (int tick = 0; tick < 2; ++tick) {
        kl::comms::subSystemCheck(app, icons);
        EXPECT_EQ(icons, GetParam().icons) << "tick " << tick;
    }
}

TEST(StatusCheckPath, AMissingAlternateFolderBlinksThePathWarningAndNamesIt) {
    kl::test::TempProgramFolder folder;
    kl::state::AppContext app;
    QDir().mkpath(folder.filePath("Data"));
    app.settings.ClockImportExportDir[0] = folder.filePath("Data");
    // Slot 2 gets format "CSV" and a folder never created, so the warning text must name it as
    // "Alternate(2)".
    app.settings.TransFileFormat = {"TXT", "-", "CSV", "-", "-"};
    app.settings.ClockImportExportDir[2] = folder.filePath("Missing");

    StatusIcons icons;
    QList<bool> warnings;
    // The path icon stays lit on every tick while its warning toggles, starting lit: on, off, on,
    // off over four ticks.
    for (int tick = 0; tick < 4; ++tick) {
        kl::comms::subSystemCheck(app, icons);
        EXPECT_TRUE(icons.Path);
        warnings << icons.PathWarning;
    }
    EXPECT_EQ(warnings, QList<bool>({true, false, true, false}));
    EXPECT_EQ(app.ExportPathWarningText,
              "Export directory problem has been detected! [On Alternate(2)]");

    // Once the folder exists, a single further tick turns both path icons off, so the check looks
    // at the disk again on each tick.
    QDir().mkpath(folder.filePath("Missing"));
    kl::comms::subSystemCheck(app, icons);
    EXPECT_FALSE(icons.Path);
    EXPECT_FALSE(icons.PathWarning);
}

struct DateFormatCase {
    const char* format;
    bool warning;
};

void PrintTo(const DateFormatCase& c, std::ostream* os) {
    *os << c.format;
}

// A true result means the format is not accepted.
class RegionalDateFormat : public ::testing::TestWithParam<DateFormatCase> {};

// "d/MM/yyyy" and "M/dd/yyyy" pass but "M/d/yyyy" warns; two-digit years pass only as "dd-MMM-yy",
// and "dd/MM/yy" warns.
INSTANTIATE_TEST_SUITE_P(
    Formats, RegionalDateFormat,
    ::testing::Values(DateFormatCase{"dd/MM/yyyy", false}, DateFormatCase{"d/MM/yyyy", false},
                      DateFormatCase{"dd-MMM-yy", false}, DateFormatCase{"M/dd/yyyy", false},
                      DateFormatCase{"M/d/yyyy", true}, DateFormatCase{"dd/MM/yy", true},
                      DateFormatCase{"MM/dd/yyyy", true}, DateFormatCase{"yyyy-MM-dd", true},
                      DateFormatCase{"dd.MM.yyyy", true}));

TEST_P(RegionalDateFormat, WarnsOnlyForFormatsNotAccepted) {
    EXPECT_EQ(kl::comms::blnCheckRegionalDateFormat(GetParam().format), GetParam().warning);
}

} // namespace
