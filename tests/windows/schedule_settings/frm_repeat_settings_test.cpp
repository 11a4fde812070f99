/*
 * Drives the repeat settings window through the shared settings fixture. Each test inserts keys
 * after the [DATA] header, opens the window, ticks rows in its three command lists or types
 * periods, and clicks Save. It then compares what the fixture reads back from the file with the
 * live settings in app. Rows are found by the command code in their Qt::UserRole data, not by
 * position, so the tests hold whatever order the lists show. The window is created only after
 * start, because its constructor takes the app the fixture has just loaded.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "windows/app_settings/app_settings_fixture.h"
#include "windows/schedule_settings/frmRepeatSettings.h"

namespace {

using kl::platform::MsgBoxAnswer;
using kl::windows::schedule_settings::frmRepeatSettings;

class FrmRepeatSettingsTest : public kl::test::AppSettingsFixture {
protected:
    FrmRepeatSettingsTest() {
        // The command profile is set in the constructor, ahead of start, so it is in place when
        // the window opens.
        site.commandProfile = "0,T~1,T~2,F~3,T~4,F~5,F~6,F~7,T~8,F~9,F~10,F~11,F~12,F~13,T";
    }
    // The QPointer yields null once the window has been deleted, so the delete is then a no-op.
    ~FrmRepeatSettingsTest() override { delete window.data(); }
    void open(const QList<std::pair<QString, QString>>& replace = {}) {
        start(replace);
        window = new frmRepeatSettings(app);
        // psubFormInit runs before show, so the lists are filled from the stored settings when the
        // window first appears.
        window->psubFormInit(nullptr);
        window->show();
    }
    QWidget* root() const override { return window; }
    // Scans every row and returns the first whose UserRole data equals code. When none does, it
    // records a test failure and returns nullptr.
    QListWidgetItem* row(const QString& list, int code) const {
        auto* widget = control<QListWidget>(list);
        for (int r = 0; r < widget->count(); ++r)
            if (widget->item(r)->data(Qt::UserRole).toInt() == code)
                return widget->item(r);
        ADD_FAILURE() << "no row " << code << " in " << list.toStdString();
        return nullptr;
    }
    void setTick(const QString& list, int code, bool on) {
        // Setting the check state raises the list's itemChanged, which the window reacts to as it
        // would to a user's tick.
        row(list, code)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    bool ticked(const QString& list, int code) const {
        return row(list, code)->checkState() == Qt::Checked;
    }
    void typePeriods(const QString& periodic, const QString& continuous) {
        type("txtRepeatPeriod", periodic);
        type("txtContinousPeriod", continuous);
    }

    QPointer<frmRepeatSettings> window;
};

TEST_F(FrmRepeatSettingsTest, PollAndDownloadInThePeriodicListAreStoredAsOneList) {
    // RepeatEvents=7 puts Download Clockings in the daily list before Poll Time Clock, code 0, is
    // ticked in the periodic one.
    open({{"[DATA]\r\n", "[DATA]\r\nPollGetClockingsEnabled=True\r\nRepeatEvents=7\r\n"}});
    setTick("lstPeriodicRepeatCommands", 0, true);
    // Download Clockings follows Poll Time Clock out of the daily list.
    EXPECT_TRUE(ticked("lstPeriodicRepeatCommands", 7));
    EXPECT_FALSE(ticked("lstRepeatTimedCommands", 7));
    // The periodic period "2.5" is stored as "2" below, so only whole minutes reach RepeatMin.
    typePeriods("2.5", "0");
    click("cmdSave");
    EXPECT_EQ(stored("RepeatOptions"), "0,7");
    EXPECT_EQ(stored("RepeatEvents"), "");
    EXPECT_EQ(stored("RepeatMin"), "2");
    EXPECT_EQ(app.settings.RepeatOptions, "0,7");
    // Either outcome counts: after a successful save the window may be hidden or already deleted.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

TEST_F(FrmRepeatSettingsTest, DownloadClockingsCannotLeaveThePollList) {
    open({{"[DATA]\r\n", "[DATA]\r\nPollGetClockingsEnabled=True\r\nRepeatOptions=0,7\r\n"}});
    // The untick is reverted while Poll Time Clock stays ticked, and the refusal is shown as a
    // single message box.
    setTick("lstPeriodicRepeatCommands", 7, false);
    EXPECT_TRUE(ticked("lstPeriodicRepeatCommands", 7));
    EXPECT_EQ(boxes(), QStringList{"Sorry!: Sorry Download Clockings can not be un-selected as\r\n"
                                   "the Poll Time Clock profile specifies this functionality on"});
}

TEST_F(FrmRepeatSettingsTest, ACommandStoredInTwoListsIsSavedInOne) {
    // Command 13 is stored in both the periodic and the daily key. On opening it shows only in the
    // periodic list, and Save writes it to RepeatOptions alone.
    open({{"[DATA]\r\n", "[DATA]\r\nRepeatOptions=13\r\nRepeatEvents=13\r\nRepeatMin=5\r\n"
                         "RepeatContMin=1\r\n"}});
    EXPECT_TRUE(ticked("lstPeriodicRepeatCommands", 13));
    EXPECT_FALSE(ticked("lstRepeatTimedCommands", 13));
    setTick("lstContinuousRepeatCommands", 3, true);
    click("cmdSave");
    EXPECT_EQ(stored("RepeatOptions"), "13");
    EXPECT_EQ(stored("RepeatEvents"), "");
    EXPECT_EQ(stored("RepeatContinuousCommands"), "3");
}

TEST_F(FrmRepeatSettingsTest, ARefusedSaveChangesNeitherTheFileNorTheLiveSettings) {
    site.maintenanceOnExit = true;
    open({{"[DATA]\r\n", "[DATA]\r\nRepeatMin=5\r\nRepeatContMin=1\r\n"}});
    // The raw bytes of the file are taken before the attempt, so any write at all, even of the
    // same values, would show.
    const QByteArray before = settingsFile();
    // With maintenanceOnExit set, Save refuses to enable repeat mode without any daily event time.
    control<QCheckBox>("chbRepeatEnable")->click();
    setTick("lstPeriodicRepeatCommands", 1, true);
    click("cmdSave");
    EXPECT_EQ(boxes(), QStringList{"Repeat Mode Settings: Must have at least one Daily Events "
                                   "time enabled for Audit Log Maintenance to occur!"});
    EXPECT_EQ(settingsFile(), before);
    EXPECT_FALSE(app.settings.RepeatEnabled);
    // A refused save leaves the window open for the user to correct.
    EXPECT_TRUE(window->isVisible());

    // The second click unticks repeat mode again. A ticked daily command with no daily time is
    // still refused, with a different message.
    control<QCheckBox>("chbRepeatEnable")->click();
    setTick("lstRepeatTimedCommands", 3, true);
    click("cmdSave");
    EXPECT_EQ(boxes().constLast(), "Repeat Mode Settings: Must have at least one Daily Event time "
                                   "enabled\r\nor   Uncheck all Daily Event Commands");
}

TEST_F(FrmRepeatSettingsTest, AFileThatCannotBeWrittenLeavesTheLiveSettingsAsTheyWere) {
    open({{"[DATA]\r\n", "[DATA]\r\nRepeatMin=5\r\nRepeatContMin=1\r\n"}});
    // A settings load that failed makes every save refuse to write.
    app.SettingsLoadFailed = true;
    // The tick is the only change, so the live RepeatOptions would have become "13" had the save
    // gone through.
    setTick("lstPeriodicRepeatCommands", 13, true);
    click("cmdSave");
    EXPECT_EQ(app.settings.RepeatOptions, "");
    EXPECT_EQ(boxes().constLast(), "Save: The settings were not saved: KVDClock.ini could not be "
                                   "written. The audit log tells why.");
    EXPECT_TRUE(window->isVisible());
    // Save stays enabled so the user can try again once the file can be written.
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
}

TEST_F(FrmRepeatSettingsTest, StoredValuesItCannotShowAreKept) {
    // "25:99" is not a valid time and "x" is not a command code. The window cannot show them, yet
    // saving another change keeps both as stored.
    open({{"[DATA]\r\n", "[DATA]\r\nRepeatProfileTime2=25:99\r\nRepeatOptions=1,x\r\n"
                         "RepeatMin=5\r\nRepeatContMin=1\r\n"}});
    control<QCheckBox>("chbEmployeeTxtUpdateEnable")->click();
    click("cmdSave");
    EXPECT_EQ(stored("RepeatProfileTime2"), "25:99");
    EXPECT_EQ(stored("RepeatOptions"), "1,x");
}

TEST_F(FrmRepeatSettingsTest, LettersNeverReachThePeriodBoxesButMarkTheWindowChanged) {
    open({{"[DATA]\r\n", "[DATA]\r\nRepeatMin=5\r\n"}});
    // The period box refuses the letter, so its text stays "5", while the keypress still enables
    // Save.
    QTest::keyClicks(control<QLineEdit>("txtRepeatPeriod"), "a");
    EXPECT_EQ(control<QLineEdit>("txtRepeatPeriod")->text(), "5");
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
}

} // namespace
