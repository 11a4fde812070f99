/*
 * Drives the template settings window against template files written under the test folder's
 * Data/BioImages, named after the card (5_0.tem, 5_1.tem, 5_0_ANSI378.tem). The fixture's open()
 * builds the window for a card and a name, runs psubFormInit and shows it, and the small helpers
 * read labels, combo boxes and whether the save button shows. A plain file fills the shown user,
 * PIN, user type and security level, and a save writes edits back into such files. The tests cover
 * which files are read or patched, the warning frame, PIN checks, a failed write on close, and
 * opening from an employee table row.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <sys/stat.h>

#include "model/employee_record.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/employees/frmTemplateSettings.h"
#include "windows/main_window.h"

namespace {

using kl::platform::MsgBoxAnswer;
using kl::windows::employees::frmTemplateSettings;
using kl::windows::employees::subFormStartTemplateSettings;

// A plain template of `length` bytes: fingerprint bytes 0xA5, user `userId`, PIN 4321, user
// type 3 and security level `level`.
QByteArray templateBytes(qsizetype length, quint8 userId, quint8 level = 2) {
    // Every byte starts as 0xA5, then the first four are zeroed so that only byte 0 carries the
    // user; bytes 8 to 11 hold the PIN, byte 31 the user type and byte 33 the level.
    QByteArray bytes(length, '\xA5');
    bytes.replace(0, 4, QByteArray(4, '\0'));
    bytes[0] = static_cast<char>(userId);
    bytes.replace(8, 4, QByteArray("\xE1\x10\x00\x00", 4));
    bytes[31] = 3;
    bytes[33] = static_cast<char>(level);
    return bytes;
}

class FrmTemplateSettingsTest : public kl::test::AppSettingsFixture {
protected:
    FrmTemplateSettingsTest() { start(); }
    // window is a QPointer, so it is null once the window has been destroyed and the delete then
    // does nothing.
    ~FrmTemplateSettingsTest() override { delete window.data(); }

    void open(const QString& card) {
        kl::model::EmployeeRecord employee;
        employee.CardId = card;
        employee.Name = "Ann Smith";
        window = new frmTemplateSettings(app, employee);
        window->psubFormInit(nullptr);
        window->show();
    }
    QWidget* root() const override { return window; }
    void writeTemplate(const QString& name, const QByteArray& bytes) const {
        folder.writeFile("Data/BioImages/" + name, bytes);
    }
    QByteArray readTemplate(const QString& name) const {
        return folder.readFile("Data/BioImages/" + name);
    }
    QString text(const char* label) const { return control<QLabel>(label)->text(); }
    QString choice(const char* combo) const { return control<QComboBox>(combo)->currentText(); }
    bool saveShown() const { return control<QWidget>("imgSave")->isVisibleTo(window); }
    // A destroyed window (QPointer gone null) counts as closed, as does one still alive but
    // hidden.
    bool closed() const { return window.isNull() || !window->isVisible(); }

    QPointer<frmTemplateSettings> window;
};

// The ANSI378 file carries user 9 and level 5, and 55_0.tem belongs to another card, yet every
// shown value matches 5_0.tem: user 5, 2488 bytes and the level-2 setting.
TEST_F(FrmTemplateSettingsTest, ShowsThePlainTemplateZeroNeverTheAnsiFile) {
    writeTemplate("5_0_ANSI378.tem", templateBytes(348, 9, 5));
    writeTemplate("5_0.tem", templateBytes(2488, 5));
    writeTemplate("55_0.tem", templateBytes(348, 55, 4));
    open("5");
    EXPECT_EQ(text("lblName"), "Ann Smith");
    EXPECT_EQ(text("lblUserID"), "5");
    EXPECT_EQ(control<QLineEdit>("txtPINNumber")->text(), "4321");
    EXPECT_EQ(control<QLineEdit>("txtPINNumber")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(choice("cboUserType"), "Special User (Unauthenticated)");
    EXPECT_EQ(choice("cboSecuritySetting"), "High Security");
    EXPECT_EQ(text("lblType"), "Identify Template (1:MANY)");
    EXPECT_EQ(text("lblFileSize"), "2488 (bytes)");
    EXPECT_FALSE(text("lblFileDate").isEmpty());
    EXPECT_FALSE(control<QGroupBox>("frameProblem")->isVisibleTo(window));
    EXPECT_FALSE(saveShown());
    EXPECT_FALSE(window->settingsChanged());
}

// For card 05 the user byte of 05_0.tem reads back as 5, and the warning frame is still expected.
TEST_F(FrmTemplateSettingsTest, AMismatchedOrMissingTemplateShowsTheWarning) {
    writeTemplate("05_0.tem", templateBytes(348, 5));
    open("05");
    EXPECT_EQ(text("lblUserID"), "5");
    EXPECT_TRUE(control<QGroupBox>("frameProblem")->isVisibleTo(window));
    // The first window is deleted so that open() can build a new one for card 8, which has no
    // file, so the labels stay empty and the combos show their fallbacks.
    delete window.data();

    open("8");
    EXPECT_EQ(text("lblName"), "");
    EXPECT_EQ(text("lblUserID"), "");
    EXPECT_TRUE(control<QGroupBox>("frameProblem")->isVisibleTo(window));
    EXPECT_EQ(choice("cboSecuritySetting"), "No Security");
    EXPECT_EQ(choice("cboUserType"), "Standard User (Authenticated)");
}

TEST_F(FrmTemplateSettingsTest, SavePatchesThePlainFilesAndKeepsAnUnknownSecurityByte) {
    writeTemplate("5_0.tem", templateBytes(348, 5, 9));
    writeTemplate("5_1.tem", templateBytes(2488, 5, 2));
    writeTemplate("5_2.tem", templateBytes(500, 5));
    writeTemplate("5_0_ANSI378.tem", templateBytes(348, 5));
    writeTemplate("55_0.tem", templateBytes(348, 55));
    open("5");
    // 5_0.tem holds level 9 and the combo shows Very High Security for it.
    EXPECT_EQ(choice("cboSecuritySetting"), "Very High Security");

    type("txtPINNumber", "123456");
    EXPECT_TRUE(saveShown());
    click("imgSave");
    // A valid PIN saves without raising any message box.
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_FALSE(saveShown());
    EXPECT_FALSE(window->settingsChanged());
    // Only the PIN bytes of 5_0.tem and 5_1.tem change; the level 9 of 5_0.tem is written back as
    // it was, and 5_2.tem (500 bytes), the ANSI file and card 55's file stay byte for byte.
    QByteArray expected0 = templateBytes(348, 5, 9);
    expected0.replace(8, 4, QByteArray("\x40\xE2\x01\x00", 4));
    EXPECT_EQ(readTemplate("5_0.tem"), expected0);
    QByteArray expected1 = templateBytes(2488, 5, 2);
    expected1.replace(8, 4, QByteArray("\x40\xE2\x01\x00", 4));
    EXPECT_EQ(readTemplate("5_1.tem"), expected1);
    EXPECT_EQ(readTemplate("5_2.tem"), templateBytes(500, 5));
    EXPECT_EQ(readTemplate("5_0_ANSI378.tem"), templateBytes(348, 5));
    EXPECT_EQ(readTemplate("55_0.tem"), templateBytes(348, 55));

    pick("cboSecuritySetting", "Low Security");
    pick("cboUserType", "Administrator (Enroller)");
    type("txtPINNumber", "");
    click("imgSave");
    // An empty PIN saves as four zero bytes, the user type and level bytes take the picked entries
    // (2 and 4 here), and byte 0 keeps user 5.
    for (const QString name : {"5_0.tem", "5_1.tem"}) {
        const QByteArray bytes = readTemplate(name);
        EXPECT_EQ(bytes.mid(8, 4), QByteArray(4, '\0')) << name.toStdString();
        EXPECT_EQ(bytes[31], 2) << name.toStdString();
        EXPECT_EQ(bytes[33], 4) << name.toStdString();
        EXPECT_EQ(bytes[0], 5) << name.toStdString();
    }
}

// A PIN starting with zero brings exactly one message box, returns focus to the PIN box, keeps the
// save button and the changed flag, and leaves the file unwritten.
TEST_F(FrmTemplateSettingsTest, AnInvalidPinIsRefusedAndTheEditsStay) {
    writeTemplate("5_0.tem", templateBytes(348, 5));
    open("5");
    type("txtPINNumber", "0123");
    click("imgSave");
    EXPECT_EQ(boxes(), QStringList({"Validation: PIN Number must not start with a zero"}));
    EXPECT_EQ(window->focusWidget(), control<QWidget>("txtPINNumber"));
    EXPECT_TRUE(saveShown());
    EXPECT_TRUE(window->settingsChanged());
    EXPECT_EQ(readTemplate("5_0.tem"), templateBytes(348, 5));
}

TEST_F(FrmTemplateSettingsTest, AFailedWriteIsReportedAndTheCloseQuestionKeepsTheWindow) {
    writeTemplate("7_0.tem", templateBytes(348, 7));
    open("7");
    // A file without write bits is refused whoever runs the program, root included.
    const QByteArray path = QFile::encodeName(folder.filePath("Data/BioImages/7_0.tem"));
    // With the file read-only, the queued Yes to the close question tries the write; the failure
    // is reported with the file's name, and the window stays open with its edits.
    ASSERT_EQ(chmod(path.constData(), 0444), 0);
    type("txtPINNumber", "2468");
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("cmdCloseSettings");
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_EQ(boxes().at(0), "Template Settings: Save changed settings?");
    EXPECT_TRUE(boxes().at(1).startsWith("Template Settings: The template files were not saved"))
        << boxes().at(1).toStdString();
    EXPECT_TRUE(boxes().at(1).contains("7_0.tem"));
    EXPECT_FALSE(closed());
    EXPECT_TRUE(window->settingsChanged());
    EXPECT_EQ(readTemplate("7_0.tem"), templateBytes(348, 7));

    // With the write bits back, the same close saves, the window closes, and the PIN typed earlier
    // reaches bytes 8 to 11.
    ASSERT_EQ(chmod(path.constData(), 0644), 0);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("cmdCloseSettings");
    EXPECT_TRUE(closed());
    EXPECT_EQ(readTemplate("7_0.tem").mid(8, 4), QByteArray("\xA4\x09\x00\x00", 4));
}

TEST_F(FrmTemplateSettingsTest, OpensForAnEmployeeRowAndShowsTheCallerAgainOnClose) {
    writeTemplate("5_0.tem", templateBytes(348, 5));
    app.EmployeeTable.resize(2);
    app.EmployeeTable[1].CardId = "5";
    app.EmployeeTable[1].Name = "Bo";
    kl::windows::MainWindow host(app);
    QWidget caller;
    caller.show();
    // The table holds two rows, so index 2 lies past its end and no window is made.
    EXPECT_EQ(subFormStartTemplateSettings(app, host, &caller, 2), nullptr);
    // Row 1 opens for Bo's card, hides the caller and registers one open form; closing shows the
    // caller again and unregisters it.
    window = subFormStartTemplateSettings(app, host, &caller, 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(text("lblName"), "Bo");
    EXPECT_FALSE(caller.isVisible());
    EXPECT_EQ(app.openForms.OpenFormCount(), 1);
    click("cmdCloseSettings");
    EXPECT_TRUE(caller.isVisible());
    EXPECT_EQ(app.openForms.OpenFormCount(), 0);
}

} // namespace
