/*
 * Checks the look and layout helpers shared by the windows: the button looks read from the style
 * template, the font copied onto a button, and the template's window colours. It also covers the
 * elastic resize rules kept in a widget's tag property, the fixed placement of child windows, and
 * the search helpers for combo and list boxes. Sizes in these helpers are held in twips, and the
 * expected values convert at 15 twips to a pixel. The search tests run with ScriptedDialogs in
 * place, so each error box is recorded with its title and text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include "state/app_context.h"
#include "support/scripted_dialogs.h"
#include "windows/elastic_layout.h"
#include "windows/frmInvisible.h"
#include "windows/list_controls.h"
#include "windows/window_placement.h"

using kl::windows::ButtonLook;

namespace {

// One row of the button style table: the style name passed to buttonLookFor, and the type and
// colours expected back.
struct LookCase {
    const char* name;
    const char* style;
    int buttonType;
    QColor back;
    QColor hoverBack;
};
// Lets googletest print a case by its name rather than by the raw bytes of the struct.
void PrintTo(const LookCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonStyles : public ::testing::TestWithParam<LookCase> {};

TEST_P(ButtonStyles, CopyTheStandardLookThenTheStylesOwn) {
    const LookCase& c = GetParam();
    // Every style starts from the standard look, so the foreground and font face checked below are
    // the same for every row.
    const ButtonLook look = kl::windows::frmInvisible::get().buttonLookFor(c.style);
    EXPECT_EQ(look.buttonType, c.buttonType);
    // An invalid colour in the table stands for the system's button face.
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(look.back, c.back.isValid() ? c.back : face);
    EXPECT_EQ(look.hoverBack, c.hoverBack.isValid() ? c.hoverBack : face);
    EXPECT_EQ(look.fore, QColor(Qt::black));
    EXPECT_EQ(look.fontFace, "MS Sans Serif");
}

// A default-constructed QColor is invalid, so Face marks the rows that expect the system button
// face.
const QColor Face;
const QColor Olive(192, 192, 0);

// Style names match without regard to case ("stdgreenbutton", "SETTABBUTTON"). An empty or unknown
// name, such as "WarnButton", gets the standard look.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonStyles,
    ::testing::Values(LookCase{"Standard", "StdButton", 14, Face, Face},
                      LookCase{"WarmTurnsRedUnderThePointer", "WarmButton", 14, Face, Qt::red},
                      LookCase{"GreenInLowerCase", "stdgreenbutton", 14, Olive, QColor(0, 192, 0)},
                      LookCase{"Tab", "TabButton", 9, QColor(212, 208, 200), Olive},
                      LookCase{"SetTab", "SETTABBUTTON", 9, Olive, Olive},
                      LookCase{"EmptyNameIsStandard", "", 14, Face, Face},
                      LookCase{"WarnSpelledWithNIsNoStyle", "WarnButton", 14, Face, Face}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the family is taken from the style; the 13-point bold font set on the button beforehand
// survives.
TEST(SubDrawButton, CopiesTheFontFaceButKeepsTheButtonsSizeAndWeight) {
    QPushButton button("Save");
    QFont font = button.font();
    font.setPointSize(13);
    font.setBold(true);
    button.setFont(font);
    kl::windows::subDrawButton(&button, "StdGreenButton");
    EXPECT_EQ(button.font().family(), "MS Sans Serif");
    EXPECT_EQ(button.font().pointSize(), 13);
    EXPECT_TRUE(button.font().bold());
}

TEST(StyleTemplate, WindowColoursFollowTheSystemMenuColour) {
    const auto& style = kl::windows::frmInvisible::get();
    // The form labels' backgrounds must match the palette of QMenu, not the application's window
    // colour.
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    EXPECT_EQ(style.lblFormContenceColour.back, menu);
    EXPECT_EQ(style.lblFormBackgroundColour.back, menu);
    EXPECT_EQ(style.lblFormSubHeadingColour.fore, QColor(32, 32, 32));
    EXPECT_EQ(style.lblWarnColour.back, QColor(255, 192, 192));
}

// A 600 by 400 window holding one control at (100, 50), sized 200 by 150. window is declared
// before control, so the window exists when control's initializer makes it the parent, and the
// window deletes control with itself.
class ElasticLayoutTest : public ::testing::Test {
protected:
    ElasticLayoutTest() {
        window.resize(600, 400);
        control->setGeometry(100, 50, 200, 150);
    }
    QWidget window;
    QWidget* control = new QWidget(&window);
};

TEST_F(ElasticLayoutTest, AWidthRuleFollowsTheWindowAndStopsAtZero) {
    // With rule "W" the control's width changes by as much as the window's: going from 600 to 700
    // makes 200 into 300. Shrinking to 150 would make it 200 - 450 = -250, which is held at 0.
    kl::windows::subElasticSetCtl(control, "W");
    window.resize(700, 400);
    kl::windows::subElasticResize(&window);
    EXPECT_EQ(control->geometry(), QRect(100, 50, 300, 150));
    window.resize(150, 400);
    kl::windows::subElasticResize(&window);
    EXPECT_EQ(control->width(), 0);
}

TEST_F(ElasticLayoutTest, RuleKeysSitInTheTagBesideForeignOnes) {
    // A key not written by the layout helper survives in the same tag, and the rule's keys are
    // appended after it, each as {key}=value~.
    control->setProperty(kl::windows::TagProperty, "{Mine}=1~");
    kl::windows::subElasticSetCtl(control, "RD");
    EXPECT_EQ(control->property(kl::windows::TagProperty).toString(),
              "{Mine}=1~{!FRA}=RD~{!FRWD}=6000~{!FRHD}=3750~{!FRDFR}=7500~{!FRDAB}=5250~");
}

// The window keeps its 400-pixel height, yet the first resize takes 900 twips (60 pixels at 15 a
// pixel) off the vertical rules. "T" shortens the control and lower-case "d" moves the other one
// up.
TEST_F(ElasticLayoutTest, VerticalRulesTake900TwipsOffAtTheFirstResize) {
    auto* other = new QWidget(&window);
    other->setGeometry(10, 200, 50, 100);
    kl::windows::subElasticSetCtl(control, "T");
    kl::windows::subElasticSetCtl(other, "d");
    kl::windows::subElasticResize(&window);
    EXPECT_EQ(control->geometry(), QRect(100, 50, 200, 150 - 60));
    EXPECT_EQ(other->geometry(), QRect(10, 200 - 60, 50, 100));
}

TEST_F(ElasticLayoutTest, AMinimisedWindowIsLeftAloneUntilRestored) {
    auto* untagged = new QWidget(&window);
    untagged->setGeometry(5, 5, 20, 20);
    kl::windows::subElasticSetCtl(control, "R");
    window.resize(700, 400);
    // While minimised the resize does nothing. After restoring, rule "R" moves the control right
    // by the 100 pixels the window grew, from 100 to 200.
    window.setWindowState(Qt::WindowMinimized);
    kl::windows::subElasticResize(&window);
    EXPECT_EQ(control->x(), 100);
    window.setWindowState(Qt::WindowNoState);
    kl::windows::subElasticResize(&window);
    EXPECT_EQ(control->x(), 200);
    // A child without a rule in its tag keeps its geometry.
    EXPECT_EQ(untagged->geometry(), QRect(5, 5, 20, 20));
}

TEST(SubMDIChildLocate, PlacesTheWindowAtTheFixedPlaceAndSize) {
    QWidget window;
    window.setGeometry(40, 40, 100, 100);
    kl::windows::subMDIChildLocate(&window);
    // 12000 by 8055 twips at 15 twips a pixel is 800 by 537 pixels, placed at the origin whatever
    // geometry the window had.
    EXPECT_EQ(window.geometry(), QRect(0, 0, 12000 / 15, 8055 / 15));
}

class ListSearchTest : public ::testing::Test {
protected:
    // Three entries with item data 1, 12 and 2. The current index starts at 2, so a search without
    // select can be seen to leave it alone.
    ListSearchTest() {
        combo.addItem("Name Only", 1);
        combo.addItem("Reception", 12);
        combo.addItem("Network Only", 2);
        combo.setCurrentIndex(2);
    }
    // found and index are passed by reference and receive the result; index starts at 7 so a
    // result that was never written would show.
    void find(bool byText, const QString& search, bool select) {
        kl::windows::subComboFindItem(app.reporter, byText, search, select, &combo, found, index);
    }

    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
    QComboBox combo;
    bool found = false;
    qint32 index = 7;
};

TEST_F(ListSearchTest, ByTextIgnoresCaseButNotBlanks) {
    find(true, "reception", false);
    EXPECT_TRUE(found);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(combo.currentIndex(), 2);
    // The trailing blank is not trimmed, so the search misses and index becomes -1.
    find(true, "Reception ", false);
    EXPECT_FALSE(found);
    EXPECT_EQ(index, -1);
}

TEST_F(ListSearchTest, SelectingAMatchRaisesTheChangeAsAUsersChoice) {
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    // A data search: "12" matches the item data of row 1, and selecting it emits
    // currentIndexChanged exactly once.
    find(false, "12", true);
    EXPECT_TRUE(found);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ListSearchTest, NothingFoundWithSelectPicksTheFirstEntry) {
    // With select set and no match, the box falls back to row 0 while index still reports -1.
    find(true, "Site Only", true);
    EXPECT_FALSE(found);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST_F(ListSearchTest, AnEmptyBoxStaysEmpty) {
    QComboBox empty;
    QSignalSpy changed(&empty, &QComboBox::currentIndexChanged);
    // An empty box has no row to fall back to, so it keeps index -1 and emits nothing.
    kl::windows::subComboFindItem(app.reporter, true, "x", true, &empty, found, index);
    EXPECT_EQ(empty.currentIndex(), -1);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ListSearchTest, ItemDataThatIsNoNumberShowsTheErrorBoxThenSearchesForZero) {
    // A fourth entry with data 0, at row 3, catches the search for zero that follows a failed
    // conversion.
    combo.addItem("Zero", 0);
    // "abc" is not a number: the error box is shown, the search goes on with 0 and finds row 3.
    find(false, "abc", false);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "ERROR - subComboFindItem");
    EXPECT_EQ(dialogs.asked()[0].text, "13 - Type mismatch");
    EXPECT_TRUE(found);
    EXPECT_EQ(index, 3);

    // A number too large gives the Overflow box. " 11.5 " has its blanks ignored, rounds to 12 and
    // matches row 1 without any box.
    find(false, "99999999999", false);
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[1].text, "6 - Overflow");
    find(false, " 11.5 ", false);
    EXPECT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(index, 1);
}

TEST_F(ListSearchTest, TheListBoxHelperSearchesTheSameWayUnderItsOwnName) {
    QListWidget list;
    list.addItems({"Alpha", "Beta"});
    list.item(1)->setData(Qt::UserRole, 5);
    // The list helper also matches text without regard to case, and with select it sets the
    // current row.
    kl::windows::subListComboFindItem(app.reporter, true, "BETA", true, &list, found, index);
    EXPECT_TRUE(found);
    EXPECT_EQ(list.currentRow(), 1);
    kl::windows::subListComboFindItem(app.reporter, false, "x", false, &list, found, index);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "ERROR - subListComboFindItem");
}

} // namespace
