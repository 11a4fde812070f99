// The users window offscreen: its lists, checks and sorts, and a run from the hub's tile
// against the legacy clock simulator.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "support/legacy_clock_sim.h"
#include "support/recording_neighbours.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/employees/frmEmployees.h"
#include "windows/frmComms.h"
#include "windows/main_window.h"

namespace {

using kl::windows::employees::frmEmployees;

// Renders each row as [x] or [ ] by its check state, followed by the row's text, so tests compare
// order, text and checks at once.
QStringList entries(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << (list->item(i)->checkState() == Qt::Checked ? "[x] " : "[ ] ") +
                     list->item(i)->text();
    return texts;
}

class FrmEmployeesTest : public kl::test::AppSettingsFixture {
protected:
    FrmEmployeesTest() {
        // With biometrics on, each user entry carries an archive note such as [NO IMAGES
        // ARCHIVED].
        site.moreData << "BiometricsEnabled=True";
        // Two users in file order: Zed Po with card 100, then Amy Li with card 20.
        folder.writeFile("Data/Employee.txt", "****.****,100,Zed Po\r\n****.****,20,Amy Li\r\n");
    }
    // The QPointer is null if the window was already destroyed, and deleting null does nothing.
    ~FrmEmployeesTest() override { delete window.data(); }
    QWidget* root() const override { return window; }

    // The window on its own, its commands going to `runCommand`.
    void open(kl::employees::SingleCommandRun runCommand = {}) {
        start();
        window = new frmEmployees(app, std::move(runCommand));
        window->psubFormInit(nullptr);
        window->show();
    }
    QListWidget* users() const { return control<QListWidget>("lstEmployees"); }
    QListWidget* clocks() const { return control<QListWidget>("lstTimeClocks"); }

    QPointer<frmEmployees> window;
};

TEST_F(FrmEmployeesTest, ListsUsersAndEnabledClocksSortedAsText) {
    site.clocks << kl::test::tcpClock("2", "Front door", 4001)
                << kl::test::tcpClock("3", "Back door", 4002, false);
    open();
    // By name Amy comes before Zed, though the file lists Zed first.
    EXPECT_EQ(entries(users()), (QStringList{"[ ] Amy Li (20)[NO IMAGES ARCHIVED]",
                                             "[ ] Zed Po (100)[NO IMAGES ARCHIVED]"}));
    EXPECT_EQ(entries(clocks()), QStringList{"[ ] Front door (127.0.0.1)"});

    // Checks Zed, the second row by name.
    users()->item(1)->setCheckState(Qt::Checked);
    pick("cboSortEmployeesBy", "Card number");
    // Compared as text, card 100 comes before card 20; the check stays with its user.
    EXPECT_EQ(entries(users()), (QStringList{"[x] 100 (Zed Po)[NO IMAGES ARCHIVED]",
                                             "[ ] 20 (Amy Li)[NO IMAGES ARCHIVED]"}));
    pick("cboSortTimeClocksBy", "Site.Clock");
    EXPECT_EQ(entries(clocks()), QStringList{"[ ] 1.2 (Front door)"});
}

// EmployeeTable keeps file order, so index 0 is Zed and index 1 is Amy, unlike the list rows,
// which are sorted by name.
TEST_F(FrmEmployeesTest, TheToggledEntryIsTheOneThatChanges) {
    open();
    users()->setCurrentRow(0);
    users()->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(app.EmployeeTable[1].Selected); // Amy, the current entry
    EXPECT_TRUE(app.EmployeeTable[0].Selected);  // Zed, the toggled one
    EXPECT_TRUE(window->usersChecked());
}

TEST_F(FrmEmployeesTest, AllForClocksLeavesDisabledClocksOutAndRefreshClearsTheSelection) {
    site.clocks << kl::test::tcpClock("3", "Back door", 4002, false);
    open();
    // The only clock is disabled, so checking all clocks checks none.
    click("cmdSelectALLTimeClocks");
    EXPECT_FALSE(window->clocksChecked());

    click("cmdSelectALL");
    EXPECT_TRUE(window->usersChecked());
    // After Refresh the entries are unchanged, but no user stays checked.
    click("cmdRefresh");
    EXPECT_EQ(entries(users()), (QStringList{"[ ] Amy Li (20)[NO IMAGES ARCHIVED]",
                                             "[ ] Zed Po (100)[NO IMAGES ARCHIVED]"}));
    EXPECT_FALSE(window->usersChecked());
}

// Without biometrics the commands are hidden, and the window's help page says so: it names
// the setting that shows the buttons it describes.
TEST_F(FrmEmployeesTest, WithoutBiometricsTheCommandsAreHiddenAsTheHelpSays) {
    // Replaces the fixture's extra data rather than adding to it, so biometrics are off.
    site.moreData = {"BiometricsEnabled=False"};
    open();
    EXPECT_FALSE(control("frameBioFunctions")->isVisible());
    // Without biometrics the archive note is left off the entry.
    EXPECT_EQ(users()->item(0)->text(), "Amy Li (20)");

    QFile page(QStringLiteral(KL_HELP_SOURCE_FOLDER) + "/users.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // simplified collapses line breaks and runs of spaces in the HTML, so phrases split across
    // lines still match.
    const QString help = QString::fromUtf8(page.readAll()).simplified();
    for (const char* button :
         {"cmdSendSelectedImages", "cmdGetSelectedImages", "cmdDeleteSelectedImages", "cmdRefresh"})
        EXPECT_TRUE(help.contains(control<QAbstractButton>(button)->text())) << button;
    EXPECT_TRUE(help.contains("These four buttons show only while <b>Enable Biometrics</b> is "
                              "ticked"))
        << help.toStdString();
}

TEST_F(FrmEmployeesTest, TheWindowIsBlockedWhileARunRuns) {
    site.clocks << kl::test::tcpClock("2", "Front door", 4001);
    QStringList seen;
    open([&](qint16 clock, kl::model::CommandCode command, qint32 user) {
        seen << QString("%1:%2:%3 %4 %5")
                    .arg(clock)
                    .arg(command)
                    .arg(user)
                    .arg(control("cmdGetSelectedImages")->isEnabled())
                    .arg(users()->isEnabled());
        return kl::model::CommandOutcome();
    });
    users()->item(0)->setCheckState(Qt::Checked);
    click("cmdSelectALLTimeClocks");
    click("cmdGetSelectedImages");
    // One call for the one checked user on the one enabled clock; the trailing 0 0 shows both
    // controls disabled while it ran.
    EXPECT_EQ(seen, QStringList{"0:35:0 0 0"});
    // Once the run returns, the button is enabled again.
    EXPECT_TRUE(control("cmdGetSelectedImages")->isEnabled());
    EXPECT_EQ(boxes(), QStringList{"Retrieve Template(s): Retrieve Template(s) Done!"});
    // The hidden commands stay hidden.
    for (const char* hidden :
         {"cmdEditSelectedImage", "cmdSetSelectedImagesActive", "cmdSetSelectedImagesToInactive"})
        EXPECT_FALSE(control(hidden)->isVisible()) << hidden;
}

// As a user would: Settings, Users, check a user and the clock, Get Profiles; the user's
// entry then shows the templates the clock had.
class EmployeesNewUserTest : public kl::test::AppSettingsFixture {
protected:
    QWidget* root() const override { return mainWindow.get(); }

    kl::test::LegacyClockSim sim;
    kl::test::RecordingNeighbours neighbours;
    std::unique_ptr<kl::windows::MainWindow> mainWindow;
};

TEST_F(EmployeesNewUserTest, GetProfilesFromTheUsersTile) {
    // 696 hex digits "1" decode to 348 bytes of 0x11, the content expected in the saved template
    // file.
    const QByteArray hex(696, '1');
    ASSERT_TRUE(sim.start(R"({"templates": {"20": [")" + hex + R"("]}})"))
        << sim.errorText().toStdString();
    site.clocks << kl::test::tcpClock("2", "Front door", sim.port());
    site.moreData << "BiometricsEnabled=True";
    folder.writeFile("Data/Employee.txt", "****.****,100,Zed Po\r\n****.****,20,Amy Li\r\n");
    start();
    kl::comms::CommsWiring comms(app, {});
    kl::windows::app_settings::SettingsWindowsOpener opener(app, neighbours);
    // Only the fifth slot, the single-command runner, is filled; it forwards to the comms engine's
    // command start.
    opener.setServices({{},
                        {},
                        {},
                        nullptr,
                        [&comms](qint16 clock, kl::model::CommandCode command, qint32 user) {
                            return comms.engine().subNewStartCommsToClkOnList(clock, command, user);
                        },
                        {}});
    kl::comms::Dashboard dashboard(app, comms, {neighbours, neighbours, neighbours, opener});
    mainWindow = std::make_unique<kl::windows::MainWindow>(app);
    auto* view = new kl::windows::frmComms(app, dashboard, comms.engine());
    mainWindow->attachDashboard(dashboard, view);
    opener.attach(*mainWindow, view);
    ASSERT_TRUE(dashboard.Form_Load());
    mainWindow->resize(1100, 600);
    mainWindow->show();

    click("cmdMaintenance");
    click("imgEmployees");
    auto* window = control("frmEmployees");
    ASSERT_TRUE(window->isVisible()) << boxes().join('\n').toStdString();
    auto* list = control<QListWidget>("lstEmployees");
    // Checks Amy, the first row by name, whose card 20 holds the simulator's template.
    list->item(0)->setCheckState(Qt::Checked);
    click("cmdSelectALLTimeClocks");
    click("cmdGetSelectedImages");

    EXPECT_EQ(boxes(), QStringList{"Retrieve Template(s): Retrieve Template(s) Done!"});
    // The template is stored under card 20's name with the 348 bytes the simulator returned.
    EXPECT_EQ(folder.readFile("Data/BioImages/20_0.tem"), QByteArray(348, char(0x11)));
    // Amy's entry now reports 348 instead of no images; Zed's is untouched.
    EXPECT_EQ(entries(list), (QStringList{"[x] Amy Li (20) [MV348 Image(s) Archived]",
                                          "[ ] Zed Po (100)[NO IMAGES ARCHIVED]"}));

    // Closing the users window returns to the maintenance hub, not to the dashboard.
    QTest::mouseClick(window->findChild<QPushButton*>("cmdCloseSettings"), Qt::LeftButton);
    EXPECT_TRUE(control("frmMaintenance")->isVisible());
}

} // namespace
