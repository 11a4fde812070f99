// The clock settings window's Sort by choice: the order it gives the list, and the shown clock
// and its edits it keeps or leaves.
#include "windows/clocks/clock_window_fixture.h"

namespace {

namespace Field = kl::test::Field;

// Empty subclass so that these tests get their own suite name while using every helper of the
// clock window fixture.
class FrmTimeClockSettingsSortTest : public kl::test::ClockWindowFixture {};

// Collects the text of each row in the list's current order, so a test can compare the shown order
// with an expected one; each row's text ends in a space, as the expected lists show.
QStringList listTexts(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Picking a sort choice with no pending edit drops the selection, so the current row becomes -1
// and the profile and delete button hide again. Save stays off because reordering is no edit. The
// audit log must show the sort handler's exit entry.
TEST_F(FrmTimeClockSettingsSortTest, ASortChoiceAloneLeavesSaveOffAndNoClockShown) {
    addClocks({"Gate", "Canteen", "Annex"});
    open();
    choose("Gate");
    pick("cboSrchSortBy", "Site.Clock");
    auto* list = control<QListWidget>("lstTimeClocks");
    EXPECT_EQ(listTexts(list), (QStringList{"Gate ", "Canteen ", "Annex "}));
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_FALSE(control("frameClockProfile")->isVisible());
    EXPECT_FALSE(control("imgDelClock")->isVisible());
    EXPECT_FALSE(control("cmdSave")->isEnabled());
    EXPECT_TRUE(auditLog().contains("exit cboSrchSortBy_Click()")) << auditLog().toStdString();
}

// Each sort choice orders the list by what it names: numbers as numbers, letter case aside,
// clocks without an address after those with one. The stored choice orders it on opening.
TEST_F(FrmTimeClockSettingsSortTest, SortByOrdersTheListByItsChoice) {
    // Builds a TCP clock on port 3001 with the given site, number, name and address. Annex is a
    // serial clock in site 2 and has no address.
    const auto clock = [](const QString& site, const QString& number, const QString& name,
                          const QString& ip) {
        kl::test::TestClock c = kl::test::tcpClock(number, name, 3001);
        c.site = site;
        c.ipAddress = ip;
        return c;
    };
    kl::test::TestClock annex = kl::test::serialClock("1", "Annex");
    annex.site = "2";
    // The numbers 10, 9 and 2 and the addresses .20, .3 and .100 are chosen so that text order and
    // numeric order differ. Sorted as numbers, Site.Clock gives bay (2), Canteen (9), Gate (10).
    // As text it would give 10, 2, 9.
    site.clocks << clock("1", "10", "Gate", "127.0.0.20") << annex
                << clock("1", "9", "Canteen", "127.0.0.3") << clock("1", "2", "bay", "127.0.0.100");
    site.moreSections << "[frmTimeClockSettings]"
                      << "SearchSortOrder=2";
    open();
    auto* list = control<QListWidget>("lstTimeClocks");
    // On opening, the stored SearchSortOrder value decides this order before any pick.
    EXPECT_EQ(listTexts(list), (QStringList{"bay ", "Canteen ", "Gate ", "Annex "}));
    const struct {
        const char* choice;
        QStringList rows;
    } cases[] = {
        {"Name", {"Annex ", "bay ", "Canteen ", "Gate "}},
        {"Connection Type", {"bay ", "Canteen ", "Gate ", "Annex "}},
        {"IP Address", {"Canteen ", "Gate ", "bay ", "Annex "}},
        {"Site.Clock", {"bay ", "Canteen ", "Gate ", "Annex "}},
    };
    // Each pick reorders the same open list, without reopening the window. Name ignores case, so
    // "bay" comes between Annex and Canteen. IP Address compares numerically, giving .3, .20,
    // .100. Annex has no address and comes last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        pick("cboSrchSortBy", c.choice);
        EXPECT_EQ(listTexts(list), c.rows);
    }
    // The rows still lead to their own clocks.
    choose("Gate");
    // Gate's address .20 differs from every other clock's, so it shows that the selected row still
    // maps to Gate after four reorders.
    EXPECT_EQ(control<QLineEdit>("txtIPadd")->text(), "127.0.0.20");
}

// A pending name edit survives the reorder. The list already shows the new name, and Save stays
// on. The save writes both the name and the IP Address choice, stored as SearchSortOrder=3.
TEST_F(FrmTimeClockSettingsSortTest, ASortChoiceAfterAnEditKeepsTheEditAndSaveOn) {
    addClocks({"Gate", "Canteen"});
    open();
    choose("Gate");
    type("txtName", "Back gate");
    pick("cboSrchSortBy", "IP Address");
    EXPECT_EQ(listTexts(control<QListWidget>("lstTimeClocks")),
              (QStringList{"Back gate ", "Canteen "}));
    EXPECT_FALSE(control("frameClockProfile")->isVisible());
    ASSERT_TRUE(control("cmdSave")->isEnabled());
    click("cmdSave");
    EXPECT_TRUE(closed());
    EXPECT_EQ(storedClocks()[0][Field::Name], "Back gate");
    EXPECT_TRUE(folder.readFile("KVDClock.ini").contains("SearchSortOrder=3"));
}

// The sort pick checks the shown clock first. An empty clock number fails that check, so the
// message shows and the profile stays open with the edits kept.
TEST_F(FrmTimeClockSettingsSortTest, ASortChoiceWithRefusedEditsStaysOnTheShownClock) {
    site.moreData << "LegacySiteUnitEnabled=True";
    addClocks({"Gate", "Canteen"});
    open();
    choose("Gate");
    type("txtClock", "");
    pick("cboSrchSortBy", "Name");
    EXPECT_EQ(boxes().last(), "Validation Problem: Clock setting required!");
    EXPECT_TRUE(control("frameClockProfile")->isVisible());
    EXPECT_EQ(control<QLineEdit>("txtName")->text(), "Gate");
    EXPECT_EQ(control<QLineEdit>("txtClock")->text(), "");
}

} // namespace
