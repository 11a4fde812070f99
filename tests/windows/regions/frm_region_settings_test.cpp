/*
 * Drives the region settings window through its named controls. It checks that regions load from
 * Regions.txt in the fixture's folder, and that additions and deletions stay in a working list
 * until Save writes the file. It also checks that refused entries, the close question and
 * file-access failures each show their message box. open() replaces any earlier window with a
 * fresh one, so a test can close, reopen and see only what was saved. rows() reads the list's
 * texts, panelShown() tells whether the add panel is the stacked page on show, and dialogs and
 * boxes() supply queued answers and the boxes shown.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <sys/stat.h>

#include "support/held_file.h"
#include "support/recording_neighbours.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/main_window.h"
#include "windows/regions/frmRegionSettings.h"

namespace {

using kl::platform::MsgBoxAnswer;
using kl::windows::regions::frmRegionSettings;

class FrmRegionSettingsTest : public kl::test::AppSettingsFixture {
protected:
    // QPointer goes null once the window is destroyed, so deleting data() here is harmless if the
    // window has already gone.
    ~FrmRegionSettingsTest() override { delete window.data(); }

    void open() {
        // Any earlier window goes first, so each open() starts from the file as it now stands
        // rather than from an old window's working list.
        delete window.data();
        window = new frmRegionSettings(app);
        window->psubFormInit(nullptr);
        window->show();
    }
    QWidget* root() const override { return window; }

    QStringList rows() const {
        QStringList texts;
        auto* list = control<QListWidget>("lstRegions");
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // True while frameNewRegion, the add panel, is the stacked widget's current page; a successful
    // save switches back to the list, while a refused one keeps the panel up.
    bool panelShown() const {
        return window->findChild<QStackedWidget*>()->currentWidget() ==
               control<QWidget>("frameNewRegion");
    }
    // The name is typed key by key, while site and clock are set directly rather than typed.
    void add(const QString& name, const QString& site, const QString& clock) {
        click("imgAddRegion");
        type("txtRegion", name);
        control<QLineEdit>("txtSite")->setText(site);
        control<QLineEdit>("txtClock")->setText(clock);
        click("cmdSave");
    }
    // A destroyed window counts as closed as well as a hidden one.
    bool closed() const { return window.isNull() || !window->isVisible(); }
    QByteArray regionsFile() const { return folder.readFile("Regions.txt"); }

    QPointer<frmRegionSettings> window;
};

TEST_F(FrmRegionSettingsTest, AnAddedRegionIsSavedAndShownOnReopening) {
    start();
    // The file holds a header line, then one region per line as Region,SiteClock, with CRLF
    // endings.
    folder.writeFile("Regions.txt", "Region,SiteClock\r\nNorth,1.1\r\n");
    open();
    EXPECT_EQ(rows(), QStringList({"North (1.1)"}));
    EXPECT_FALSE(control<QPushButton>("imgSave")->isEnabled());

    // Site 007 and clock 3 are shown and later saved as 7.3, so leading zeros are dropped.
    add("South", "007", "3");
    EXPECT_EQ(rows(), QStringList({"North (1.1)", "South (7.3)"}));
    EXPECT_FALSE(panelShown());
    EXPECT_TRUE(window->settingsChanged());
    // Adding changes only the working list; the file stays as it was until imgSave is pressed.
    EXPECT_EQ(regionsFile(), "Region,SiteClock\r\nNorth,1.1\r\n");

    click("imgSave");
    EXPECT_EQ(regionsFile(), "Region,SiteClock\r\nNorth,1.1\r\nSouth,7.3\r\n");
    EXPECT_FALSE(window->settingsChanged());
    EXPECT_FALSE(control<QPushButton>("imgSave")->isEnabled());
    ASSERT_EQ(app.RegionTable.size(), 2u);
    EXPECT_EQ(app.RegionTable[1].SiteClock, "7.3");

    click("cmdCloseSettings");
    EXPECT_TRUE(closed());
    EXPECT_TRUE(dialogs.asked().empty());
    // Clearing the in-memory table makes the reopened window's rows come from the file alone.
    app.RegionTable.clear();
    open();
    EXPECT_EQ(rows(), QStringList({"North (1.1)", "South (7.3)"}));
}

TEST_F(FrmRegionSettingsTest, RefusedEntriesShowTheirMessageAndAddNothing) {
    start();
    folder.writeFile("Regions.txt", "Region,SiteClock\r\nNorth,1.1\r\n");
    open();
    struct Case {
        QString name, site, clock, message, focus;
    };
    // Each case trips one check: a comma in the name, North's name in another case, a site out of
    // range, a site and clock that read as North's 1.1, and an empty clock. The last column names
    // the box that should get focus.
    const Case cases[] = {
        {"A,B", "5", "5", "Region Name must not contain a comma!", "txtRegion"},
        {"NORTH", "5", "5", "Region Name already in use!", "txtRegion"},
        {"South", "99999", "5", "Site setting out of range!", "txtSite"},
        {"South", "0001", "1.0", "Clock Site.Clock already in use!", "txtClock"},
        {"South", "5", "", "Clock setting required!", "txtClock"},
    };
    for (const Case& c : cases) {
        add(c.name, c.site, c.clock);
        EXPECT_EQ(boxes().constLast(), "Add Region: " + c.message) << c.name.toStdString();
        EXPECT_EQ(window->focusWidget(), control<QWidget>(c.focus)) << c.name.toStdString();
        EXPECT_TRUE(panelShown());
        // Cancel leaves the add panel, so the next case starts from the list page.
        click("cmdCancel");
    }
    // Neither the shown list nor the working list gained an entry from any refused case.
    EXPECT_EQ(rows(), QStringList({"North (1.1)"}));
    EXPECT_EQ(window->workingRegions().size(), 1u);
}

TEST_F(FrmRegionSettingsTest, DeleteAsksAndADeletedRegionStillBlocksItsName) {
    start();
    folder.writeFile("Regions.txt", "Region,SiteClock\r\nNorth,1.1\r\nEast,2.1\r\n");
    open();
    // Rows sort by name, so row 1 is North, after East, as the delete question confirms.
    control<QListWidget>("lstRegions")->setCurrentRow(1);
    // A No answer keeps both rows and leaves the window unchanged.
    dialogs.queueAnswer(MsgBoxAnswer::No);
    click("imgDelRegion");
    EXPECT_EQ(rows().size(), 2);
    EXPECT_FALSE(window->settingsChanged());

    control<QListWidget>("lstRegions")->setCurrentRow(1);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("imgDelRegion");
    EXPECT_EQ(boxes().constLast(), "Delete Region: Sure you want to delete (North) Region?");
    EXPECT_EQ(rows(), QStringList({"East (2.1)"}));
    // A region deleted in this session still blocks its name, even typed in lower case.
    add("north", "9", "9");
    EXPECT_EQ(boxes().constLast(), "Add Region: Region Name already in use!");

    // With no row selected, delete shows a box instead of asking.
    control<QListWidget>("lstRegions")->setCurrentRow(-1);
    click("imgDelRegion");
    EXPECT_EQ(boxes().constLast(), "Delete Region: A Region needs to be selected");
}

TEST_F(FrmRegionSettingsTest, TheCloseQuestionsYesSavesAndAFailedSaveKeepsTheEdits) {
    start();
    folder.writeFile("Regions.txt", "Region,SiteClock\r\nNorth,1.1\r\n");
    open();
    add("West", "3", "4");
    // A read-only file makes the save started by the close question's Yes fail.
    ASSERT_EQ(chmod(QFile::encodeName(folder.filePath("Regions.txt")).constData(), 0444), 0);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("cmdCloseSettings");
    EXPECT_EQ(boxes().at(0), "Regional Settings: Save changed settings?");
    EXPECT_TRUE(boxes().constLast().startsWith("Regional Settings: The regions were not saved"));
    // After the failed save the window stays open with its edit still pending, and the file is
    // untouched.
    EXPECT_FALSE(closed());
    EXPECT_TRUE(window->settingsChanged());
    EXPECT_EQ(regionsFile(), "Region,SiteClock\r\nNorth,1.1\r\n");

    // With write access back, the same Yes answer saves and closes.
    ASSERT_EQ(chmod(QFile::encodeName(folder.filePath("Regions.txt")).constData(), 0644), 0);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("cmdCloseSettings");
    EXPECT_TRUE(closed());
    EXPECT_EQ(regionsFile(), "Region,SiteClock\r\nNorth,1.1\r\nWest,3.4\r\n");
}

TEST_F(FrmRegionSettingsTest, AFileInUseWhenOpenedIsNeverReplaced) {
    start();
    folder.writeFile("Regions.txt", "Region,SiteClock\r\nNorth,1.1\r\n");
    {
        kl::test::HeldFile held(folder.filePath("Regions.txt"));
        open();
    }
    // A file that could not be read opens as an empty list, and the later save does not overwrite
    // the file with that list even once it is free.
    EXPECT_TRUE(rows().isEmpty());
    add("West", "3", "4");
    click("imgSave");
    EXPECT_TRUE(boxes().constLast().startsWith("Regional Settings: The regions were not saved"));
    EXPECT_TRUE(window->settingsChanged());
    EXPECT_EQ(regionsFile(), "Region,SiteClock\r\nNorth,1.1\r\n");
}

TEST_F(FrmRegionSettingsTest, SiteAndClockBoxesTakeOnlyNumberKeysAndSortBySiteClock) {
    start();
    folder.writeFile("Regions.txt", "Region,SiteClock\r\nBeta,2.1\r\nalpha,10.1\r\n");
    open();
    // By default a row reads as name (site.clock), ordered by name regardless of case.
    EXPECT_EQ(rows(), QStringList({"alpha (10.1)", "Beta (2.1)"}));
    pick("cboSortBy", "Site.Clock");
    // Sorting by Site.Clock turns each row's text around and orders it as text, so 10.1 comes
    // before 2.1; the current row ends on Beta's entry.
    EXPECT_EQ(rows(), QStringList({"10.1 (alpha)", "2.1 (Beta)"}));
    EXPECT_EQ(control<QListWidget>("lstRegions")->currentItem()->text(), "2.1 (Beta)");
    // Re-sorting does not count as a settings change.
    EXPECT_FALSE(window->settingsChanged());

    click("imgAddRegion");
    // Letters and the minus sign are dropped as they are typed, while digits and the dot are kept.
    QTest::keyClicks(control<QWidget>("txtSite"), "1a-2.5");
    EXPECT_EQ(control<QLineEdit>("txtSite")->text(), "12.5");
    EXPECT_TRUE(window->settingsChanged());
}

TEST_F(FrmRegionSettingsTest, TheHubsRegionTileOpensTheWindow) {
    start();
    folder.writeFile("Regions.txt", "Region,SiteClock\r\nNorth,1.1\r\n");
    kl::test::RecordingNeighbours neighbours;
    kl::windows::app_settings::SettingsWindowsOpener opener(app, neighbours);
    kl::windows::MainWindow host(app);
    // Once the opener is attached to a main window, startWindow builds the region window as its
    // child, which findChild then picks up.
    opener.attach(host, nullptr);
    EXPECT_TRUE(opener.startWindow(kl::windows::app_settings::HubTile::RegionSettings, nullptr));
    window = host.findChild<frmRegionSettings*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(rows(), QStringList({"North (1.1)"}));
    // The window is counted once among the app's open forms.
    EXPECT_EQ(app.openForms.OpenFormCount(), 1);
}

} // namespace
