/*
 * Tests the biometric template files in the data folder's BioImages archive.
 * blnWritePacketToBioFile decodes hex text into a <card>_<finger>[_<type>].tem file, or stores
 * plain text lines for ANSI378+, and blnWriteUserProfileFile writes a card's profile.
 * subCheckEmployeeImages and blnCheckSelectedEmployeeImages count each card's files, and
 * blnExportEnrollmentConfirmation writes EnrollmentConf.txt. app.run.TemplateType chooses the kind
 * each write or lookup works on.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "data_files_fixture.h"
#include "settings/template_files.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

class TemplateFiles : public kl::test::DataFilesTest {
protected:
    // File names only, sorted by name, so the expected lists follow that order.
    QStringList archive() const {
        return QDir(dataPath("BioImages")).entryList(QDir::Files, QDir::Name);
    }
    QByteArray archived(const QString& name) const { return readData("BioImages/" + name); }
    void addEmployee(const QString& card) { app.EmployeeTable.emplace_back().CardId = card; }
    const EmployeeRecord& employee(int i) const { return app.EmployeeTable[i]; }
};

// Finger 0 deletes the card's older files of the same type, fingers 0 to 5 here, but leaves the
// plain 77_1.tem; finger 1 adds without deleting. "0A1b" decodes to the two bytes 0x0A and 0x1B,
// hex digits of either case accepted.
TEST_F(TemplateFiles, FingerZeroStartsANewSetOfItsKind) {
    app.run.TemplateType = "ANSI378";
    for (int finger = 0; finger <= 5; ++finger)
        writeData(QString("BioImages/77_%1_ANSI378.tem").arg(finger), "old");
    writeData("BioImages/77_1.tem", "plain, another kind");

    ASSERT_TRUE(blnWritePacketToBioFile(app, "77", 0, "0A1b"));
    EXPECT_EQ(archive(), QStringList({"77_0_ANSI378.tem", "77_1.tem"}));
    EXPECT_EQ(archived("77_0_ANSI378.tem"), QByteArray("\x0A\x1B", 2));

    ASSERT_TRUE(blnWritePacketToBioFile(app, "77", 1, "FF"));
    EXPECT_EQ(archive(), QStringList({"77_0_ANSI378.tem", "77_1.tem", "77_1_ANSI378.tem"}));
}

// With no template type, 696 hex digits (348 bytes) and 4976 (2488 bytes) are accepted, while 700
// (350 bytes) is refused before any file is written.
TEST_F(TemplateFiles, PlainTemplatesMustHaveAPlainTemplatesLength) {
    const QString verify = QString("0a").repeated(348);
    ASSERT_EQ(verify.size(), 696);
    EXPECT_FALSE(blnWritePacketToBioFile(app, "77", 2, verify + "0a0a"));
    EXPECT_TRUE(archive().isEmpty());

    ASSERT_TRUE(blnWritePacketToBioFile(app, "77", 2, verify));
    EXPECT_EQ(archived("77_2.tem"), QByteArray(348, '\x0a'));
    ASSERT_TRUE(blnWritePacketToBioFile(app, "77", 3, QString("C3").repeated(2488)));
    EXPECT_EQ(archived("77_3.tem").size(), 2488);
}

// The bad digit is caught before finger 0 clears the set, so both old files stay and the refusal
// is logged.
TEST_F(TemplateFiles, NonHexDigitIsRefusedAndTheOldTemplatesStay) {
    app.run.TemplateType = "ansi378";
    writeData("BioImages/77_0_ANSI378.tem", "old0");
    writeData("BioImages/77_1_ANSI378.tem", "old1");
    EXPECT_FALSE(blnWritePacketToBioFile(app, "77", 0, "0A1G"));
    EXPECT_EQ(archived("77_0_ANSI378.tem"), "old0");
    EXPECT_EQ(archived("77_1_ANSI378.tem"), "old1");
    EXPECT_TRUE(auditLog().contains("Refused template of card 77 finger 0"));
}

// "ABC" keeps its first two digits, giving the one byte 0xAB. Text of 32,768 characters is
// refused, and with LogGeneralErrors set the failure is logged under the function's name.
TEST_F(TemplateFiles, OddLastDigitIsDroppedAndOverlongTextReported) {
    app.run.TemplateType = "ANSI378";
    ASSERT_TRUE(blnWritePacketToBioFile(app, "8", 0, "ABC"));
    EXPECT_EQ(archived("8_0_ANSI378.tem"), "\xAB");

    app.settings.LogGeneralErrors = true;
    EXPECT_FALSE(blnWritePacketToBioFile(app, "8", 1, QString(32'768, 'A')));
    EXPECT_FALSE(archive().contains("8_1_ANSI378.tem"));
    EXPECT_TRUE(auditLog().contains("basThisApp:blnWritePacketToBioFile(8, 1)"));
}

// For ANSI378+ the text is written as given plus CRLF, with no hex check; the profile write is
// refused unless its own type argument is ANSI378+.
TEST_F(TemplateFiles, Ansi378PlusTemplatesAndProfilesAreTextLines) {
    app.run.TemplateType = "ANSI378+";
    ASSERT_TRUE(blnWritePacketToBioFile(app, "77", 1, "any text, not hex"));
    EXPECT_EQ(archived("77_1_ANSI378+.tem"), "any text, not hex\r\n");

    EXPECT_FALSE(blnWriteUserProfileFile(app, "77", "ABCDEF", "ANSI378"));
    EXPECT_FALSE(archive().contains("77_ANSI378+.tem"));
    ASSERT_TRUE(blnWriteUserProfileFile(app, "77", "ABCDEF", "ANSI378+"));
    EXPECT_EQ(archived("77_ANSI378+.tem"), "ABCDEF\r\n");
}

// Biometric data is private, whatever mode an older copy of the file had.
TEST_F(TemplateFiles, EveryTemplateFileIsReadableByItsOwnerAlone) {
    // The older copy is made 0644 first, so the write must reset an existing file's mode, not only
    // create new files as 0600.
    writeData("BioImages/77_1_ANSI378+.tem", "older copy");
    ASSERT_EQ(::chmod(QFile::encodeName(dataPath("BioImages/77_1_ANSI378+.tem")), 0644), 0);
    app.run.TemplateType = "ANSI378+";
    ASSERT_TRUE(blnWritePacketToBioFile(app, "77", 1, "text"));
    ASSERT_TRUE(blnWriteUserProfileFile(app, "77", "ABCDEF", "ANSI378+"));
    app.run.TemplateType = "ANSI378";
    ASSERT_TRUE(blnWritePacketToBioFile(app, "77", 0, "0A"));
    app.run.TemplateType.clear();
    ASSERT_TRUE(blnWritePacketToBioFile(app, "77", 2, QString("0a").repeated(348)));

    ASSERT_EQ(archive().size(), 4);
    for (const QString& name : archive()) {
        struct stat state {};
        ASSERT_EQ(::stat(QFile::encodeName(dataPath("BioImages/" + name)), &state), 0);
        // Masking with 07777 also requires the set-id and sticky bits to be clear.
        EXPECT_EQ(state.st_mode & 07777, 0600u) << name.toStdString();
    }
}

// A card with a parent step, a slash, a space or no characters is refused by both writers before
// even the BioImages folder is made.
TEST_F(TemplateFiles, CardNumbersThatAreNoSafeNameAreRefused) {
    app.run.TemplateType = "ANSI378";
    for (const char* card : {"../77", "77/x", "7 7", ""}) {
        EXPECT_FALSE(blnWritePacketToBioFile(app, card, 0, "0A")) << card;
        EXPECT_FALSE(blnWriteUserProfileFile(app, card, "AB", "ANSI378+")) << card;
    }
    EXPECT_FALSE(QDir(dataPath("BioImages")).exists());
    EXPECT_FALSE(QFile::exists(dataPath("77_0_ANSI378.tem")));
    EXPECT_TRUE(auditLog().contains("Refused file name from outside data: ../77"));
}

// Extensions match without case, and a card's prefix ends at its underscore, so 55_0.tem is not
// card 5's. 77_0_ANSI378.tem is card 77's one ANSI378 file counted. An employee with no files goes
// back to zero from 9.
TEST_F(TemplateFiles, InventoryCountsEachKind) {
    for (const char* name : {"77_0_ANSI378.tem", "77_1_ANSI378.tem", "77_ANSI378+.tem", "5_0.TEM",
                             "5_1.tem", "55_0.tem"})
        writeData(QString("BioImages/") + name, "x");
    addEmployee("77");
    addEmployee("5");
    addEmployee("6");
    app.EmployeeTable[2].ImageCount = 9;
    subCheckEmployeeImages(app);
    EXPECT_EQ(employee(0).Ansi378Count, 1);
    EXPECT_EQ(employee(0).Ansi378PlusCount, 1);
    EXPECT_EQ(employee(0).ImageCount, 1) << "77_1_ANSI378.tem counts among the plain ones";
    EXPECT_EQ(employee(1).ImageCount, 2) << "5_0.TEM and 5_1.tem, not 55_0.tem";
    EXPECT_EQ(employee(1).Ansi378Count, 0);
    EXPECT_EQ(employee(2).ImageCount, 0);
}

// With no type only plain files count; ANSI378 finds the lower-case 78_0_ansi378.tem, so the type
// part matches without case, and ANSI378+ finds the card's profile file.
TEST_F(TemplateFiles, LookupOfARequestedUserFollowsTheTemplateType) {
    writeData("BioImages/77_0.tem", "x");
    writeData("BioImages/78_0_ansi378.tem", "x");
    writeData("BioImages/79_ANSI378+.tem", "x");
    // Starting at 9 shows the call overwrites the count, with 0 when nothing is found.
    qint16 count = 9;
    EXPECT_TRUE(blnCheckSelectedEmployeeImages(app, 77, count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(blnCheckSelectedEmployeeImages(app, 78, count));
    EXPECT_EQ(count, 0);
    app.run.TemplateType = "ANSI378";
    EXPECT_TRUE(blnCheckSelectedEmployeeImages(app, 78, count));
    EXPECT_FALSE(blnCheckSelectedEmployeeImages(app, 77, count));
    app.run.TemplateType = "ANSI378+";
    EXPECT_TRUE(blnCheckSelectedEmployeeImages(app, 79, count));
    EXPECT_FALSE(blnCheckSelectedEmployeeImages(app, 78, count));
}

// 77_0.tem gives Y to 77 alone, not to 7; the old contents are replaced by a header and one line
// per employee in table order.
TEST_F(TemplateFiles, EnrolmentConfirmationSaysYesForAnyFileOfTheCard) {
    writeData("EnrollmentConf.txt", "old contents\r\n");
    writeData("BioImages/77_0.tem", "x");
    addEmployee("7");
    addEmployee("77");
    addEmployee("8");
    ASSERT_TRUE(blnExportEnrollmentConfirmation(app, 0));
    EXPECT_EQ(readData("EnrollmentConf.txt"),
              "Employee ID,Confirmation of Enrolment\r\n7,N\r\n77,Y\r\n8,N\r\n");
}

// With no archive, counts are 0, BioFileNames stays empty and every employee gets N.
TEST_F(TemplateFiles, MissingArchiveGivesNoCountsAndNoEnrolment) {
    addEmployee("7");
    subCheckEmployeeImages(app);
    EXPECT_TRUE(app.BioFileNames.isEmpty());
    EXPECT_EQ(employee(0).ImageCount, 0);
    ASSERT_TRUE(blnExportEnrollmentConfirmation(app, 0));
    EXPECT_EQ(readData("EnrollmentConf.txt"), "Employee ID,Confirmation of Enrolment\r\n7,N\r\n");
    EXPECT_TRUE(QDir(dataPath("BioImages")).exists()) << "the export creates the archive";
}

} // namespace
