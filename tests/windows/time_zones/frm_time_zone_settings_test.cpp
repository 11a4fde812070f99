/*
 * Exercises the time zone settings window over a settings file of five zone profiles. The clock is
 * pinned to 9:30 on 11 December 2026, so the daylight saving warnings come out the same on every
 * run. Each test writes the file, reads it into app, opens the window and works its zone list,
 * local zone combo, daylight fields and buttons. It then checks what is shown, what is asked
 * through the scripted dialogs, and what is written back to the file and to app.TimeZoneTable. The
 * update tests point app.settings.AppUpdateURL at a local HTTP server or at a port that refuses
 * connections.
 */
#include <optional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "support/http_test_server.h"
#include "support/modal_gate_probe.h"
#include "support/pinned_clock.h"
#include "support/recording_neighbours.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "timezone_update/time_zone_update.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/main_window.h"
#include "windows/time_zones/frmTimeZoneSettings.h"
#include "windows/time_zones/time_zone_window_rules.h"

namespace {

using kl::platform::MsgBoxAnswer;
using kl::windows::time_zones::frmTimeZoneSettings;

// Profiles are keyed by their table position, 0 to 4; only Sydney, at position 4, carries season
// start and end dates.
constexpr const char* Zones = "0=0,GMT+10:00,Melbourne,,\r\n"
                              "1=0,GMT+08:00,Perth,,\r\n"
                              "2=0,GMT+09:30,Darwin,,\r\n"
                              "3=0,GMT+08:00,Hong Kong,,\r\n"
                              "4=1,GMT+10:00,Sydney,04-Oct-2026,04-Apr-2027\r\n";

// The window over five zones, Sydney the local one, on 11 December 2026.
class FrmTimeZoneSettingsTest : public ::testing::Test {
public:
    FrmTimeZoneSettingsTest() { writeSettings("4"); }
    ~FrmTimeZoneSettingsTest() override { delete window.data(); }

    // Rewrites the whole settings file with the given local zone and reads it back into app. The
    // constructor calls it with "4", so a test that calls it again replaces that file before open.
    void writeSettings(const QByteArray& localZone) {
        folder.writeFile("KVDClock.ini", "[DATA]\r\nLocalTimeZone=" + localZone +
                                             "\r\nDLSWarningEnabled=True\r\n[DETAILS]\r\n"
                                             "VersionLastTimeZoneDetails=1.0\r\n"
                                             "[TIMEZONE_DETAILS]\r\n" +
                                             QByteArray(Zones));
        EXPECT_TRUE(kl::settings::blnReadIniFiles(app));
    }
    void open() {
        window = new frmTimeZoneSettings(app, update);
        window->psubFormInit(nullptr);
        // A fixed size gives the map a known width for the marker checks.
        window->resize(1000, 600);
        window->show();
    }
    template <typename Widget = QWidget> Widget* control(const char* name) const {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QStringList listTexts() const {
        QStringList texts;
        auto* list = control<QListWidget>("lstTimeZones");
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }
    void clickRow(const QString& text) {
        auto* list = control<QListWidget>("lstTimeZones");
        // Matches the row text exactly; value(0) gives nullptr when no row has it.
        list->setCurrentItem(list->findItems(text, Qt::MatchExactly).value(0));
    }
    // Returns the first line of the file that contains name, or an empty string when none does.
    QString storedZoneLine(const QString& name) const {
        for (const QString& line :
             QString::fromLatin1(folder.readFile("KVDClock.ini")).split("\r\n"))
            if (line.contains(name))
                return line;
        return {};
    }

    kl::test::TempProgramFolder folder;
    // The pinned time is the "now" the date warnings are judged against; Sydney's season dates lie
    // on either side of it.
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30))};
    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
    // update is built from app, so app is declared before it.
    kl::timezone_update::TimeZoneUpdate update{app};
    QPointer<frmTimeZoneSettings> window;
};

TEST_F(FrmTimeZoneSettingsTest, OpensOnTheLocalZoneWithBothListsInTheSameOrder) {
    open();
    // Both lists are sorted by their text, so rows no longer follow table positions: Hong Kong, at
    // position 3, comes first.
    EXPECT_EQ(listTexts(),
              QStringList({"(GMT+08:00) Hong Kong", "(GMT+08:00) Perth", "(GMT+09:30) Darwin",
                           "(GMT+10:00) Melbourne", "(GMT+10:00) Sydney"}));
    auto* local = control<QComboBox>("cboLocalTimeZone");
    EXPECT_EQ(local->currentText(), "(GMT+10:00) Sydney");
    // The combo and the list share one order, so the local zone sits at the same row in both.
    EXPECT_EQ(control<QListWidget>("lstTimeZones")->currentRow(), local->currentIndex());
    EXPECT_EQ(window->shownProfile(), 4);
    auto* map = control("picTimeZone");
    // Sydney's offset is 600 minutes; the marker's x is the map width run through the rule tested
    // in markerPosition.
    EXPECT_EQ(control("lineTimeZone")->x(),
              kl::windows::time_zones::markerPosition(map->width(), 600));
    EXPECT_TRUE(control<QCheckBox>("chbHasDaylight")->isChecked());
    EXPECT_EQ(control<QDateEdit>("dteDayFrom")->date(), QDate(2026, 10, 4));
    EXPECT_TRUE(control<QLabel>("lblDLSWarning")->text().isEmpty());
    // Save stays disabled until something is edited.
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());

    clickRow("(GMT+09:30) Darwin");
    EXPECT_EQ(window->shownProfile(), 2);
    EXPECT_EQ(control("lineTimeZone")->x(),
              kl::windows::time_zones::markerPosition(map->width(), 570));
    // Darwin has no daylight saving, so its daylight frame is hidden.
    EXPECT_FALSE(control("frameDLSSettings")->isVisible());
}

// The date picker opened while work holds the run gate: a start from its own loop is refused.
TEST_F(FrmTimeZoneSettingsTest, TheDatePickersLoopRefusesAStartWhileWorkHoldsTheGate) {
    open();
    // The hold keeps the run gate taken for the rest of the test, while the calendar button opens
    // the date picker's own loop.
    const kl::state::RunGate::Hold work(app.runGate);
    // refusesStartInModalLoop runs the click; true inside the optional means a start tried within
    // the loop it opened was refused.
    EXPECT_EQ(
        kl::test::refusesStartInModalLoop(
            app.runGate,
            [&] { QTest::mouseClick(control<QToolButton>("imgCalenderFrom"), Qt::LeftButton); }),
        std::optional(true));
}

TEST_F(FrmTimeZoneSettingsTest, SwitchingAwayFromAnEditedProfileAsksAndYesStoresIt) {
    open();
    // An end date of 1 Dec 2026 lies before the pinned 11 December, so the warning appears and the
    // edit enables Save.
    control<QDateEdit>("dteDayTo")->setDate(QDate(2026, 12, 1));
    EXPECT_EQ(control<QLabel>("lblDLSWarning")->text(), "Start and end dates need to be updated!");
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    // Leaving the edited Sydney row asks first. Yes writes the profile to the file and to the
    // table before Perth, at position 1, is shown.
    clickRow("(GMT+08:00) Perth");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, "Save changed Sydney settings?");
    EXPECT_EQ(dialogs.asked()[0].title, "TimeZone Profile");
    EXPECT_EQ(window->shownProfile(), 1);
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());
    EXPECT_TRUE(storedZoneLine("Sydney").endsWith("Sydney,04-Oct-2026,01-Dec-2026"))
        << storedZoneLine("Sydney").toStdString();
    EXPECT_EQ(app.TimeZoneTable[4].DstEnd, "01-Dec-2026");
}

TEST_F(FrmTimeZoneSettingsTest, NoDropsTheEditsAndCancelWithoutChangesAsksNothing) {
    open();
    // Unticking daylight saving for Sydney is the edit; No discards it, so the table still has it
    // on.
    control<QCheckBox>("chbHasDaylight")->setChecked(false);
    dialogs.queueAnswer(MsgBoxAnswer::No);
    clickRow("(GMT+08:00) Perth");
    EXPECT_TRUE(app.TimeZoneTable[4].HasDaylightSaving);
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());
    // With the edit gone, Cancel has nothing to ask about, so the count stays at the one question
    // from the switch.
    control<QPushButton>("cmdCloseSettings")->click();
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FrmTimeZoneSettingsTest, SaveStoresTheLocalZoneAndSwitchesTheWarningOff) {
    open();
    auto* local = control<QComboBox>("cboLocalTimeZone");
    // Perth is stored by its table position, "1", and saving also turns DLSWarningEnabled off.
    local->setCurrentIndex(local->findText("(GMT+08:00) Perth"));
    control<QPushButton>("cmdSave")->click();
    EXPECT_EQ(app.settings.LocalTimeZone, "1");
    EXPECT_FALSE(app.settings.DLSWarningEnabled);
    EXPECT_TRUE(folder.readFile("KVDClock.ini").contains("LocalTimeZone=1"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(FrmTimeZoneSettingsTest, LocalZoneMissingFromTheListFallsBackToTheFirstProfile) {
    // "9" names no listed profile, so the window shows position 0, Melbourne, and Save stores "0"
    // as the local zone.
    writeSettings("9");
    open();
    EXPECT_EQ(window->shownProfile(), 0);
    control<QCheckBox>("chbHasDaylight")->setChecked(true);
    control<QPushButton>("cmdSave")->click();
    EXPECT_FALSE(window->isVisible()) << "the window saves and closes";
    EXPECT_EQ(app.settings.LocalTimeZone, "0");
}

TEST_F(FrmTimeZoneSettingsTest, UpdateOfTheSameVersionLoadsItRebuildsTheListsAndSaysNoUpdates) {
    kl::test::HttpTestServer server;
    // The served file has version 1.0, the one the settings already record, yet its two profiles
    // replace the five and the lists are rebuilt from them.
    server.putFile("TimeZoneDetails.txt", "[DETAILS]\r\nVersion=1.0\r\nCreated=01-Dec-2026\r\n\r\n"
                                          "[TIMEZONE_DETAILS]\r\n"
                                          "0=0,GMT+08:00,Perth,,\r\n"
                                          "1=1,GMT+10:00,Sydney,04-Oct-2026,04-Apr-2027\r\n");
    ASSERT_TRUE(server.serveFiles()) << server.failure().toStdString();
    app.settings.AppUpdateURL = server.hostAndPath();
    open();
    control<QPushButton>("cmdGetTimeZoneUpdate")->click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, "No updates required");
    EXPECT_EQ(dialogs.asked()[0].title, "Time Zone Profiles");
    EXPECT_EQ(listTexts(), QStringList({"(GMT+08:00) Perth", "(GMT+10:00) Sydney"}));
    // The replaced profiles count as an edit, so Save is enabled.
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
    EXPECT_EQ(window->shownProfile(), 0) << "the local zone 4 is gone: the first profile shows";
    // The downloaded file is taken out of the program folder once it has been loaded.
    EXPECT_FALSE(QFile::exists(folder.filePath("TimeZoneDetails.txt")));
}

TEST_F(FrmTimeZoneSettingsTest, TheHubsTimeZoneTileOpensTheWindow) {
    kl::test::RecordingNeighbours neighbours;
    // The opener is attached to a main window and to the recording neighbours; the tile works only
    // once attachTimeZoneUpdate has given it the update.
    kl::windows::app_settings::SettingsWindowsOpener opener(app, neighbours);
    kl::windows::MainWindow host(app);
    opener.attach(host, nullptr);
    EXPECT_FALSE(opener.startWindow(kl::windows::app_settings::HubTile::TimeZoneSettings, nullptr))
        << "without the update the window is not offered";
    opener.attachTimeZoneUpdate(update);
    EXPECT_TRUE(opener.startWindow(kl::windows::app_settings::HubTile::TimeZoneSettings, nullptr));
    // The window is created as a child of the host and counted among the open forms.
    EXPECT_NE(host.findChild<frmTimeZoneSettings*>(), nullptr);
    EXPECT_EQ(app.openForms.OpenFormCount(), 1);
}

TEST_F(FrmTimeZoneSettingsTest, FailedUpdateSaysSoAndChangesNothing) {
    // Port 1 on the loopback address refuses the connection, so the update fails at once.
    app.settings.AppUpdateURL = "127.0.0.1:1/";
    open();
    control<QPushButton>("cmdGetTimeZoneUpdate")->click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(dialogs.asked()[0].text.startsWith("Time Zone Profiles (Failed to connect"));
    // All five profiles are still there and Save stays disabled.
    EXPECT_EQ(app.TimeZoneTable.size(), 5u);
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());
}

} // namespace
