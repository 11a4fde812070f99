/*
 * Tests the progress window through its start, update and close calls, reading the results from
 * its named child widgets, the shared stop flag and the open-forms register. start and update wrap
 * subFormStartProgress and subFormProgressUpdate with a fixed caption and both the bar and Cancel
 * switched on. The pinned clock fixes the date in the audit log's file name, and the fixture turns
 * audit and general-error logging on so that a refused bar value can be found in that log.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"
#include "windows/frmProgress.h"

namespace {

// "0123456789" repeated to `length` characters: the position of every cut shows.
QString digits(int length) {
    // For example, digits(12) is "012345678901", so a cut text shows by its first digit where it
    // began.
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'0' + i % 10);
    return text;
}

class FrmProgressTest : public ::testing::Test {
protected:
    FrmProgressTest() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
    }

    // The size word defaults to "SMALL", the short layout in TheSizeWordPicksTheLayoutInAnyCase.
    void start(const QString& info = QString(), const QString& size = "SMALL") {
        progress.subFormStartProgress("Caption", "Please wait....", info, true, true, size);
    }
    void update(const QString& info, qint32 maximum = 10, qint32 value = 1) {
        progress.subFormProgressUpdate("Caption", "Topic", info, true, true, maximum, value);
    }
    QString infoShown() const {
        return progress.findChild<QPlainTextEdit*>("txtProgressInfo")->toPlainText();
    }
    QProgressBar* bar() const { return progress.findChild<QProgressBar*>("barUpdater"); }
    // The file name carries the pinned date, 11 December 2026.
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(10, 0))};
    kl::state::AppContext app;
    kl::windows::frmProgress progress{app};
};

TEST_F(FrmProgressTest, AnUpdateCutsInfoOverTwoHundredCharactersToTheLastTwoHundredFifty) {
    start();
    // Texts of 200, 230 and 250 characters are shown unchanged; only the 300-character text is
    // cut, keeping its last 250, which start at position 50 and so with "0".
    for (int length : {200, 230, 250}) {
        SCOPED_TRACE(length);
        update(digits(length));
        EXPECT_EQ(infoShown(), digits(length));
    }
    update(digits(300));
    EXPECT_EQ(infoShown(), digits(300).right(250));
    EXPECT_EQ(infoShown().size(), 250);
}

TEST_F(FrmProgressTest, TheStartShowsALongInfoWhole) {
    // The start shows its info whole, without the cut an update makes.
    start(digits(300));
    EXPECT_EQ(infoShown(), digits(300));
    EXPECT_EQ(progress.windowTitle(), "Caption");
    EXPECT_EQ(progress.findChild<QLabel*>("lblTopic")->text(), "Please wait....");
}

TEST_F(FrmProgressTest, CancelSetsStopAndItsOwnFlagWithoutClosing) {
    start();
    ASSERT_FALSE(progress.pblnCancelSelMade());
    // Cancel sets the shared StopRequested as well as the window's own flag, and leaves the window
    // open; updates keep the flag, and only a new start clears it.
    QTest::mouseClick(progress.findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_TRUE(progress.pblnCancelSelMade());
    EXPECT_TRUE(progress.isVisible());

    update("still going");
    EXPECT_TRUE(progress.pblnCancelSelMade());
    start();
    EXPECT_FALSE(progress.pblnCancelSelMade());
}

TEST_F(FrmProgressTest, TheUserCannotCloseIt) {
    start();
    progress.close();
    EXPECT_TRUE(progress.isVisible());
}

TEST_F(FrmProgressTest, StartThreeUpdatesAndCloseLeaveTheRegisterAsItWas) {
    // The register already holds the Dashboard, so the progress window makes two and its close
    // brings the count back to one.
    app.openForms.subFormLoaded("frmComms", "Dashboard");
    start();
    EXPECT_EQ(app.openForms.OpenFormCount(), 2);
    for (int value = 1; value <= 3; ++value)
        update("step", 3, value);
    progress.subFormCloseProgress();
    EXPECT_EQ(app.openForms.OpenFormCount(), 1);
    EXPECT_FALSE(progress.isVisible());

    // A second close and a later update neither change the count nor show the window again.
    progress.subFormCloseProgress();
    update("after the close");
    EXPECT_EQ(app.openForms.OpenFormCount(), 1);
    EXPECT_FALSE(progress.isVisible());
}

TEST_F(FrmProgressTest, TheBarShowsTheValueOfTheMaximumAndRefusesOneAboveIt) {
    start();
    update("", 10, 4);
    EXPECT_EQ(bar()->maximum(), 10);
    EXPECT_EQ(bar()->value(), 4);

    // A value of 11 above the maximum of 10 is refused: the bar keeps 4 and the error is written
    // to the audit log.
    update("", 10, 11);
    EXPECT_EQ(bar()->value(), 4);
    EXPECT_TRUE(auditLog().contains("Error 380 in basThisApp:subFormProgressUpdate()\r\n"
                                    "Invalid property value"));
}

TEST_F(FrmProgressTest, TheSizeWordPicksTheLayoutInAnyCase) {
    // Heights are twips divided by 15: the short info box is 540/15 = 36 pixels, the tall one
    // 3270/15 = 218, and the window 129 or 313 pixels high. "other" and "Small" give the short
    // layout, while "big" and an empty word give the tall one.
    const auto infoHeight = [&] {
        return progress.findChild<QPlainTextEdit*>("txtProgressInfo")->height();
    };
    start("", "other");
    EXPECT_EQ(infoHeight(), 540 / 15);
    EXPECT_EQ(progress.height(), (2400 - 465) / 15);
    start("", "big");
    EXPECT_EQ(infoHeight(), 3270 / 15);
    EXPECT_EQ(progress.findChild<QWidget*>("frameUpdater")->height(), 4425 / 15);
    EXPECT_EQ(progress.height(), (5160 - 465) / 15);
    start("", "");
    EXPECT_EQ(infoHeight(), 3270 / 15);
    start("", "Small");
    EXPECT_EQ(infoHeight(), 540 / 15);
}

TEST_F(FrmProgressTest, BarAndCancelFollowTheFlags) {
    // With both flags false the bar and Cancel are hidden; a later update with both true shows
    // them.
    progress.subFormStartProgress("C", "T", "", false, false, "SMALL");
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_FALSE(progress.findChild<QPushButton*>("cmdCancel")->isVisible());
    progress.subFormProgressUpdate("C", "T", "", true, true, 6, 1);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_TRUE(progress.findChild<QPushButton*>("cmdCancel")->isVisible());
}

} // namespace
