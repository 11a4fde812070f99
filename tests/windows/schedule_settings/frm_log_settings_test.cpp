/*
 * Exercises the log settings window: each log folder's status line, the number boxes with their
 * arrow buttons and range checks, clearing a folder after two confirmations, and opening a chosen
 * log in a viewer program. The viewer is a script named by KESTRELINK_LOG_VIEWER or xdg-open found
 * on PATH. The tests swap both for scripts in temporary folders to see exactly what runs and what
 * the window says when it fails. A save checks ranges, writes the settings and closes the window,
 * while a failed save keeps the window and its edits. Lines in the audit log show which handlers
 * ran.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "support/generous_wait.h"
#include "support/held_file.h"
#include "support/scoped_environment.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/schedule_settings/frmLogSettings.h"

namespace {

using kl::platform::MsgBoxAnswer;
using kl::windows::schedule_settings::frmLogSettings;

class FrmLogSettingsTest : public kl::test::AppSettingsFixture {
protected:
    ~FrmLogSettingsTest() override {
        delete window.data();
        // The viewer variable set by one test is removed, so it cannot reach later tests.
        qunsetenv("KESTRELINK_LOG_VIEWER");
    }
    // Each pair is passed to start(); the arrows test uses one to put two keys after the [DATA]
    // line.
    void open(const QList<std::pair<QString, QString>>& replace = {}) {
        start(replace);
        window = new frmLogSettings(app);
        window->psubFormInit(nullptr);
        window->show();
    }
    QWidget* root() const override { return window; }
    QString status(const char* label) const { return control<QLabel>(label)->text(); }
    bool closed() const { return window.isNull() || !window->isVisible(); }

    QPointer<frmLogSettings> window;
};

TEST_F(FrmLogSettingsTest, ShowsEachFoldersStatus) {
    // Files of 411,522, 411,522 and 411,523 bytes make 1,234,567 bytes, shown as 1,235 KB and 1.2
    // MB, so a KB here is 1,000 bytes. The .txt file is counted too.
    folder.writeFile("Logs/External DataBase Logs/a.log", QByteArray(411'522, 'a'));
    folder.writeFile("Logs/External DataBase Logs/b.log", QByteArray(411'522, 'b'));
    folder.writeFile("Logs/External DataBase Logs/c.txt", QByteArray(411'523, 'c'));
    open();
    EXPECT_EQ(status("lblCurrentExternalDataBaseLogInfo"),
              "Status: Number of Log Files: 3 Total Size: 1,235 KB (1.2 MB)");
    EXPECT_TRUE(status("lblCurrentGeneralLogInfo").startsWith("Status: Number of Log Files: "));
    // The database frame shows only with the integration on; its status is made all the same.
    EXPECT_FALSE(control("frameDataBase")->isVisibleTo(window));
}

TEST_F(FrmLogSettingsTest, TheArrowsStepInsideTheRange) {
    open({{"[DATA]\r\n", "[DATA]\r\nCleanupOlderThanDays=1\r\nMaxLogSize=999\r\n"}});
    // At the bounds the arrows do nothing: 1 stays 1 going down, and 999 stays 999 going up.
    click("udCleanDaysDown");
    click("udMaxLogSizeUp");
    EXPECT_EQ(control<QLineEdit>("txtCleanDays")->text(), "1");
    EXPECT_EQ(control<QLineEdit>("txtMaxLogSize")->text(), "999");
    // An emptied box stepped up shows 31, and that step counts as a change.
    type("txtCleanDays", "");
    click("udCleanDaysUp");
    EXPECT_EQ(control<QLineEdit>("txtCleanDays")->text(), "31");
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
}

// Passing through a number box by the keyboard edits nothing; a digit typed there does.
TEST_F(FrmLogSettingsTest, OnlyAKeyTypedIntoANumberBoxMarksTheWindowChanged) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool changes;
    };
    for (const Case& c :
         {Case{Qt::Key_Tab, Qt::NoModifier, false}, Case{Qt::Key_Backtab, Qt::ShiftModifier, false},
          Case{Qt::Key_Shift, Qt::ShiftModifier, false}, Case{Qt::Key_Left, Qt::NoModifier, false},
          Case{Qt::Key_5, Qt::NoModifier, true}}) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Each key gets a fresh window, deleted at the end of the loop, so one case's edit cannot
        // mark the next.
        open();
        QTest::keyClick(control<QLineEdit>("txtCleanDays"), c.key, c.modifiers);
        EXPECT_EQ(window->settingsChanged(), c.changes);
        EXPECT_EQ(control<QPushButton>("cmdSave")->isEnabled(), c.changes);
        delete window.data();
    }
}

TEST_F(FrmLogSettingsTest, TheViewerGetsExactlyTheChosenPath) {
    QTemporaryDir scratch;
    const QString script = scratch.filePath("viewer.sh");
    const QString record = scratch.filePath("arguments.txt");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes the argument count and each argument on its own line to a temporary
        // file, then renames it, so the record appears only once it is complete.
        file.write(QString("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                       .arg(record)
                       .toLocal8Bit());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("KESTRELINK_LOG_VIEWER", script.toLocal8Bit());
    open();
    // A semicolon, command substitution and quotes are in the name; the record must show one
    // argument that equals the path exactly.
    const QString chosen = folder.filePath("Logs/General Logs/Audit 1; $(touch x) 'q'.log");
    folder.writeFile("Logs/General Logs/Audit 1; $(touch x) 'q'.log", "line\r\n");
    dialogs.queueChoice(chosen);
    click("imgAudit");
    // The viewer runs on its own, so the test waits for the record to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, kl::test::GenerousWaitMs));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()), "1\n" + chosen + "\n");
    // The first dialog is the file chooser, opened in the general logs folder.
    EXPECT_EQ(dialogs.asked()[0].title, "Log Files");
    EXPECT_EQ(dialogs.asked()[0].folder, folder.filePath("Logs/General Logs"));
}

// A desktop without xdg-open: the box says what is missing and which package brings it.
TEST_F(FrmLogSettingsTest, AMissingViewerIsNamedInABox) {
    QTemporaryDir emptyBin;
    // With PATH set to an empty folder, the window cannot find xdg-open.
    kl::test::ScopedEnvironmentVariable path("PATH", emptyBin.path().toLocal8Bit());
    open();
    folder.writeFile("Logs/General Logs/Audit_20240101.log", "line\r\n");
    dialogs.queueChoice(folder.filePath("Logs/General Logs/Audit_20240101.log"));
    click("imgAudit");
    // The second dialog, after the chooser, is the box naming what is missing.
    ASSERT_EQ(dialogs.asked().size(), 2);
    EXPECT_EQ(dialogs.asked()[1].title, "Log Files");
    EXPECT_TRUE(dialogs.asked()[1].text.contains("\"xdg-open\" was not found"));
    EXPECT_TRUE(dialogs.asked()[1].text.contains("sudo apt-get install xdg-utils"));
}

// xdg-open that finds no program for the file ends with exit code 3 and opens nothing: the
// person is told in a box, not only on the error output nobody reads.
TEST_F(FrmLogSettingsTest, AnOpenerThatOpensNothingSaysSoInABox) {
    QTemporaryDir bin;
    {
        QFile opener(bin.filePath("xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(
            "#!/bin/sh\necho 'xdg-open: no method available for opening it' >&2\nexit 3\n");
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The fake xdg-open comes first on PATH, with the system folders after it.
    kl::test::ScopedEnvironmentVariable path("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
    open();
    folder.writeFile("Logs/General Logs/Audit_20240101.log", "line\r\n");
    dialogs.queueChoice(folder.filePath("Logs/General Logs/Audit_20240101.log"));
    click("imgAudit");
    // The exit code is known only once the process ends, so the test waits for the second box.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialogs.asked().size() == 2; }, kl::test::GenerousWaitMs));
    EXPECT_EQ(dialogs.asked()[1].title, "Log Files");
    EXPECT_TRUE(dialogs.asked()[1].text.contains(
        "\"xdg-open\" did not open \"" + folder.filePath("Logs/General Logs/Audit_20240101.log") +
        "\": it ended with exit code 3: xdg-open: no method available for opening it"))
        << dialogs.asked()[1].text.toStdString();
}

// A log another program holds stays, and the person is told, not only the audit log.
TEST_F(FrmLogSettingsTest, AFolderThatCannotBeClearedSaysWhy) {
    folder.writeFile("Logs/General Logs/Audit_20240101.log", "x");
    // Another open handle keeps the file in place through the delete.
    kl::test::HeldFile held(folder.filePath("Logs/General Logs/Audit_20240101.log"));
    open();
    // Both confirmations are answered Yes, so the delete is attempted.
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("imgAuditClear");
    EXPECT_TRUE(QFile::exists(folder.filePath("Logs/General Logs/Audit_20240101.log")));
    EXPECT_TRUE(boxes().constLast().startsWith(
        "Delete Log Files: General Audit Logs were not all deleted: "))
        << boxes().constLast().toStdString();
}

TEST_F(FrmLogSettingsTest, ClearingAsksTwiceAndDeletesOnlyAfterTwoYes) {
    folder.writeFile("Logs/General Logs/Audit_20240101.log", "x");
    open();
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    // Yes and then No stops at the second question with nothing deleted.
    dialogs.queueAnswer(MsgBoxAnswer::No);
    click("imgAuditClear");
    EXPECT_TRUE(QFile::exists(folder.filePath("Logs/General Logs/Audit_20240101.log")));
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("imgAuditClear");
    // The first attempt's two questions are skipped; the second attempt shows both questions and
    // then the result.
    EXPECT_EQ(boxes().mid(2),
              QStringList({"Delete Log Files: Delete ALL General Audit Logs?",
                           "Confirm Delete Log Files: ALL General Audit Logs are about to be "
                           "deleted\r\nAre you sure you want to continue?",
                           "Log Files Deleted: General Audit Logs deleted"}));
    EXPECT_FALSE(QFile::exists(folder.filePath("Logs/General Logs/Audit_20240101.log")));
    // An emptied folder's status reads EMPTY instead of counts.
    EXPECT_EQ(status("lblCurrentGeneralLogInfo"), "Status: EMPTY");
}

TEST_F(FrmLogSettingsTest, AFailedYesKeepsTheWindowAndItsEdits) {
    open();
    const QByteArray before = settingsFile();
    // This unchecks general logging, and 0 days falls below the allowed range.
    control<QCheckBox>("chbLogGeneralEnabled")->click();
    type("txtCleanDays", "0");
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("cmdCloseSettings");
    EXPECT_EQ(boxes().constLast(),
              "Save: Cleanup days setting must be between 1 - 999\r\n(30 recommended)");
    // The failed save left the live setting as it was.
    EXPECT_TRUE(app.settings.AuditLogEnabled);
    dialogs.queueAnswer(MsgBoxAnswer::Cancel);
    click("cmdCloseSettings");
    EXPECT_EQ(boxes().constLast(), "Audit Logs: Save changed settings?");
    EXPECT_EQ(settingsFile(), before);

    // 1.5 is accepted and stored rounded to 2, and the successful save closes the window.
    type("txtCleanDays", "1.5");
    click("cmdSave");
    EXPECT_EQ(stored("CleanupOlderThanDays"), "2");
    EXPECT_EQ(stored("AuditLogEnabled"), "False");
    EXPECT_TRUE(closed());
    const QString audit = auditLog();
    EXPECT_TRUE(audit.contains("begin Form_Load()")) << audit.toStdString();
    EXPECT_TRUE(audit.contains("begin cmdClose_Click()"));
    EXPECT_TRUE(audit.contains("begin cmdSave_Click()"));
}

// The save lets events run while it writes and reads back; a second click on Save then is
// not a second save inside the first.
TEST_F(FrmLogSettingsTest, SaveClickedWhileTheSaveWritesIsNotASecondSave) {
    open();
    type("txtCleanDays", "12");
    bool clickedDuringTheSave = false;
    // Queued with zero delay, this runs only when the first save lets events run; if the window
    // has already closed, it does nothing.
    QTimer::singleShot(0, [&] {
        if (closed())
            return;
        clickedDuringTheSave = true;
        click("cmdSave");
    });
    click("cmdSave");
    EXPECT_TRUE(clickedDuringTheSave);
    EXPECT_EQ(stored("CleanupOlderThanDays"), "12");
    EXPECT_TRUE(closed());
    // A single begin line in the audit log shows that the inner click did not start a second save.
    EXPECT_EQ(auditLog().count("begin cmdSave_Click()"), 1) << auditLog().toStdString();
}

TEST_F(FrmLogSettingsTest, APastedHugeNumberGetsTheRangeMessage) {
    open();
    // 9e9 is far past 999 and gets the same range message as any other out-of-range size, and the
    // window stays open.
    control<QLineEdit>("txtMaxLogSize")->setText("9e9");
    control<QCheckBox>("chbMaintenanceOnExit")->click();
    click("cmdSave");
    EXPECT_EQ(boxes().constLast(),
              "Save: Max application logs must be between 1 - 999\r\n(100 recommended)");
    EXPECT_FALSE(closed());
}

} // namespace
