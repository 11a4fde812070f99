/*
 * Tests drive the date selection dialog through its named child widgets: the typed-date box, the
 * calendar and the Select, Select Today and Close buttons. The pinned clock fixes "now" at 10:00
 * on Today, so every fallback to today has a known answer, and the scripted dialogs' asked() list
 * shows which message boxes a Select raised. A dialog's result is read through pblnSelMade and
 * pdateSel after a button click, and psubFormInit must come first in each test, since it also
 * resets an earlier selection.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "windows/frmDateSel.h"

namespace {

// The date the pinned clock reports as today, so Select Today shows it as "11-Dec-2026".
const QDate Today(2026, 12, 11);

class FrmDateSelTest : public ::testing::Test {
protected:
    QLineEdit* text() const { return dialog.findChild<QLineEdit*>("txtCurrCalDate"); }
    QCalendarWidget* calendar() const { return dialog.findChild<QCalendarWidget*>("MonthView1"); }
    void click(const char* button) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // Sets the box text directly rather than typing it, so Select parses exactly what the box
    // holds, blanks included.
    void typeAndSelect(const QString& typed) {
        text()->setText(typed);
        click("cmdSelect");
    }

    // Members are built in declaration order, so the clock and the scripted dialogs exist before
    // the context and the dialog that reads its reporter.
    kl::test::PinnedClock clock{QDateTime(Today, QTime(10, 0))};
    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
    kl::windows::frmDateSel dialog{app.reporter};
};

TEST_F(FrmDateSelTest, InitialisingWithAShortDateShowsItInBothPlaces) {
    dialog.psubFormInit("31/12/2024");
    EXPECT_EQ(text()->text(), "31-Dec-2024");
    EXPECT_EQ(calendar()->selectedDate(), QDate(2024, 12, 31));
    EXPECT_EQ(dialog.windowTitle(), "Date Selection");
}

TEST_F(FrmDateSelTest, InitialisingWithNoDateShowsTodayAndLeavesTheBoxEmpty) {
    // Both an empty string and text that is no date leave the box empty and fall back to today in
    // the calendar.
    for (const char* given : {"", "not a date"}) {
        SCOPED_TRACE(given);
        dialog.psubFormInit(given);
        EXPECT_EQ(text()->text(), "");
        EXPECT_EQ(calendar()->selectedDate(), Today);
    }
}

TEST_F(FrmDateSelTest, SelectTakesATypedDateWithBlanksAndHides) {
    dialog.psubFormInit("");
    dialog.show();
    // The surrounding blanks are accepted, and "5/6/2025" is read day first as 5 June 2025 at
    // midnight.
    typeAndSelect("  5/6/2025 ");
    EXPECT_TRUE(dialog.pblnSelMade());
    EXPECT_EQ(dialog.pdateSel(), QDateTime(QDate(2025, 6, 5), QTime(0, 0)));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialogs.asked().empty());

    // A new initialisation clears the earlier selection.
    dialog.psubFormInit("");
    EXPECT_FALSE(dialog.pblnSelMade());
}

TEST_F(FrmDateSelTest, AnUnrecognisedDateKeepsTheDialogOpenWithTheMessage) {
    dialog.psubFormInit("");
    dialog.show();
    // Each failed Select raises its own message box, so two entries are expected; only the first
    // one's wording is checked.
    for (const char* typed : {"soon", ""}) {
        SCOPED_TRACE(typed);
        typeAndSelect(typed);
        EXPECT_FALSE(dialog.pblnSelMade());
        EXPECT_TRUE(dialog.isVisible());
    }
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].text, "Value cannot be recognised as a valid date");
    EXPECT_EQ(dialogs.asked()[0].title, "Select");
    EXPECT_EQ(dialogs.asked()[0].style, kl::platform::MsgBoxStyle::Critical);
}

TEST_F(FrmDateSelTest, SelectTodayThenCloseReturnsNoSelection) {
    dialog.psubFormInit("31/12/2024");
    dialog.show();
    // Select Today updates both the box and the calendar but is not a selection; Close then
    // rejects the dialog.
    click("cmdSelectToday");
    EXPECT_EQ(text()->text(), "11-Dec-2026");
    EXPECT_EQ(calendar()->selectedDate(), Today);
    click("cmdClose");
    EXPECT_FALSE(dialog.pblnSelMade());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(FrmDateSelTest, AClickedCalendarDayIsTakenBySelect) {
    dialog.psubFormInit("");
    dialog.show();
    // Emits the calendar's clicked signal as a user click would; it fills the box, yet only Select
    // makes the selection.
    QMetaObject::invokeMethod(calendar(), "clicked", Q_ARG(QDate, QDate(2027, 3, 14)));
    EXPECT_EQ(text()->text(), "14-Mar-2027");
    EXPECT_FALSE(dialog.pblnSelMade());
    click("cmdSelect");
    EXPECT_TRUE(dialog.pblnSelMade());
    EXPECT_EQ(dialog.pdateSel().date(), QDate(2027, 3, 14));
}

} // namespace
