/*
 * Tests the rules for the fingerprint template files kept in a card's BioImages folder: PIN text
 * checks, patching of user settings at fixed byte offsets, the choice lists, which file names
 * belong to a card, and the read and save passes over a real folder. The pure functions run on
 * byte buffers from templateBytes, whose known filler lets a test compare a whole buffer before
 * and after a call. The folder tests use the TemplateFolder fixture, which writes and reads files
 * under a fresh temporary directory. The read pass picks a card's plain template zero. The save
 * pass patches the card's plain templates of known lengths and reports a count and a failure text.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "employees/template_file_rules.h"

namespace {

using kl::employees::TemplateEdit;
namespace tf = kl::employees;

// A template of `length` bytes whose fingerprint bytes are all 0xA5 and whose user settings
// are user 5, PIN 4321, user type 3 and security level 2.
QByteArray templateBytes(qsizetype length) {
    // Every byte starts as 0xA5, so any byte a patch changes by mistake shows up against this
    // filler in a whole-buffer comparison.
    QByteArray bytes(length, '\xA5');
    // User id in bytes 0 to 3, little-endian: 05 00 00 00 reads back as 5.
    bytes.replace(0, 4, QByteArray("\x05\x00\x00\x00", 4));
    // PIN in bytes 8 to 11, in the same byte order.
    bytes.replace(8, 4, QByteArray("\xE1\x10\x00\x00", 4)); // 4321
    // Byte 31 is the user type and byte 33 the security level; byte 32 keeps the filler.
    bytes[31] = 3;
    bytes[33] = 2;
    return bytes;
}

class TemplateFolder : public ::testing::Test {
protected:
    // The folder sits under the temporary directory but is not made here; write creates it, so a
    // test that never writes sees it missing.
    QString folder() const { return m_dir.path() + "/BioImages"; }

    void write(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folder());
        QFile file(folder() + "/" + name);
        // A fatal assertion in this void helper returns only from write; the test itself carries
        // on with the failure recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray read(const QString& name) const {
        QFile file(folder() + "/" + name);
        // EXPECT, not ASSERT, because the helper returns a value; a file that will not open yields
        // an empty array, which then fails the caller's comparison.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Removed with its contents when the fixture is destroyed, so each test starts from an empty
    // folder.
    QTemporaryDir m_dir;
};

// Each case gives the expected message (empty means accepted) and the PIN it yields. The rows fix
// the order of checks: non-digits first, then a leading zero, then the six-character limit, then
// the minimum length. '10' passes and '7' fails, so two digits is the shortest accepted; empty
// text is accepted with PIN 0.
TEST(ValidatePinText, AppliesTheRulesInOrder) {
    struct Case {
        QString text;
        QString message;
        quint32 pin;
    };
    const Case cases[] = {
        {"", "", 0},
        {"123456", "", 123456},
        {"10", "", 10},
        {"12a4", "PIN Number must be numeric", 0},
        {"-12", "PIN Number must be numeric", 0},
        {"1e3", "PIN Number must be numeric", 0},
        {"0123", "PIN Number must not start with a zero", 0},
        {"0", "PIN Number must not start with a zero", 0},
        {"1234567", "PIN Number must be lest than 6 characters", 0},
        {"7", "Minium number of PIN characters has not been met.", 0},
    };
    for (const Case& c : cases) {
        // 99 is a sentinel: a rejected text must leave the out parameter untouched, while an
        // accepted one overwrites it.
        quint32 pin = 99;
        EXPECT_EQ(tf::validatePinText(c.text, pin), c.message) << c.text.toStdString();
        EXPECT_EQ(pin, c.message.isEmpty() ? c.pin : 99u) << c.text.toStdString();
    }
}

TEST(PatchTemplate, WritesPinTypeAndLevelAndNothingElse) {
    struct Case {
        quint32 pin;
        QByteArray pinBytes;
    };
    // Expected PIN bytes are the value little-endian; for example 123456 is 0x0001E240, giving 40
    // E2 01 00.
    const Case cases[] = {
        {123456, QByteArray("\x40\xE2\x01\x00", 4)},
        {0, QByteArray(4, '\0')},
        {10, QByteArray("\x0A\x00\x00\x00", 4)},
        {999999, QByteArray("\x3F\x42\x0F\x00", 4)},
    };
    // Both lengths take the same patch, so the offsets do not depend on the template kind.
    for (const qsizetype length : {tf::VerifyTemplateLength, tf::IdentifyTemplateLength}) {
        for (const Case& c : cases) {
            QByteArray bytes = templateBytes(length);
            // User type 0 goes to byte 31 and level 5 to byte 33; user id and filler must stay as
            // built, which the whole-buffer comparison checks.
            ASSERT_TRUE(tf::patchTemplate(bytes, TemplateEdit{c.pin, 0, 5}));
            QByteArray expected = templateBytes(length);
            expected.replace(8, 4, c.pinBytes);
            expected[31] = 0;
            expected[33] = 5;
            EXPECT_EQ(bytes, expected) << length << " " << c.pin;
        }
    }
}

TEST(PatchTemplate, KeepsUntouchedChoicesAndOtherLengths) {
    QByteArray unknownLevel = templateBytes(tf::VerifyTemplateLength);
    // 9 is in neither choice list. With both choices left empty the byte survives, and rewriting
    // the PIN with its current value 4321 leaves the buffer identical.
    unknownLevel[33] = 9;
    QByteArray patched = unknownLevel;
    ASSERT_TRUE(tf::patchTemplate(patched, TemplateEdit{4321, std::nullopt, std::nullopt}));
    EXPECT_EQ(patched, unknownLevel);

    // 34 and one either side of 348 and 2488 (the lengths templateTypeText names) are refused, and
    // a refused buffer is left unchanged.
    for (const qsizetype length : {34, 347, 349, 2487, 2489}) {
        QByteArray bytes = templateBytes(length);
        const QByteArray before = bytes;
        EXPECT_FALSE(tf::patchTemplate(bytes, TemplateEdit{123456, 2, 1})) << length;
        EXPECT_EQ(bytes, before) << length;
    }
}

TEST(ReadTemplateUserSettings, ReadsTheFixedOffsets) {
    QByteArray bytes = templateBytes(tf::IdentifyTemplateLength);
    // 78 56 34 12 reads back as 0x12345678, and an all-FF PIN gives the unsigned 32-bit maximum,
    // so the PIN is not range-checked on read.
    bytes.replace(0, 4, QByteArray("\x78\x56\x34\x12", 4));
    bytes.replace(8, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    const auto settings = tf::readTemplateUserSettings(bytes);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->userId, 0x12345678u);
    EXPECT_EQ(settings->pin, 4294967295u);
    EXPECT_EQ(settings->userType, 3);
    EXPECT_EQ(settings->securityLevel, 2);

    // Byte 33 is the last byte read, so 33 bytes give no settings and 34 are enough; here length
    // alone decides, not a template size.
    EXPECT_FALSE(tf::readTemplateUserSettings(QByteArray(33, '\0')));
    EXPECT_TRUE(tf::readTemplateUserSettings(QByteArray(34, '\0')));
}

TEST(TemplateChoices, ListOrderAndValues) {
    EXPECT_EQ(tf::templateUserTypes().at(0).value, 2);
    EXPECT_EQ(tf::templateSecurityLevels().at(5).text, "No Security");
    // choiceIndexOf maps a stored value to its list position: level 0 sits at index 5 and user
    // type 3 at index 2, and values in neither list give an empty optional.
    EXPECT_EQ(tf::choiceIndexOf(tf::templateSecurityLevels(), 0), 5);
    EXPECT_EQ(tf::choiceIndexOf(tf::templateUserTypes(), 3), 2);
    EXPECT_FALSE(tf::choiceIndexOf(tf::templateSecurityLevels(), 9));
    EXPECT_FALSE(tf::choiceIndexOf(tf::templateUserTypes(), 1));
    // Only the exact lengths 348 and 2488 have a name; any other length yields an empty string.
    EXPECT_EQ(tf::templateTypeText(348), "Verify Template (1:1)");
    EXPECT_EQ(tf::templateTypeText(2488), "Identify Template (1:MANY)");
    EXPECT_EQ(tf::templateTypeText(500), "");
}

TEST(TemplateNames, MatchOnlyTheCardsPlainFiles) {
    const QStringList names = {"112_0.tem",       "12_0.tem",  "12_0_ANSI378.tem",
                               "12_ANSI378+.tem", "12_1.TEM",  "12_6.tem",
                               "12_0.tem.bak",    "012_2.tem", "12_5.tem"};
    // A plain name is the card, an underscore, one index from 0 to 5 and .tem in any letter case.
    // An ANSI suffix, trailing text, a leading zero on the card, index 6 and a longer card sharing
    // the digits are all left out.
    EXPECT_EQ(tf::plainTemplateNames(names, "12"),
              QStringList({"12_0.tem", "12_1.TEM", "12_5.tem"}));
    // The index-0 ANSI378 file does not count as template zero, and card 112 finds its own file
    // rather than card 12's.
    EXPECT_EQ(tf::templateZeroName(names, "12"), "12_0.tem");
    EXPECT_EQ(tf::templateZeroName({"12_0_ANSI378.tem"}, "12"), "");
    EXPECT_EQ(tf::templateZeroName(names, "112"), "112_0.tem");
    // Card texts that are not 1 to 10 digits, including path parts and a leading space, are
    // refused, and plainTemplateNames then matches nothing even for a name built from them.
    for (const QString card : {"", "1.2", "..", "12/..", "ab", "12345678901", " 12"}) {
        EXPECT_FALSE(tf::isCardFilePrefix(card)) << card.toStdString();
        EXPECT_TRUE(tf::plainTemplateNames({card + "_0.tem"}, card).isEmpty());
    }
    // Leading zeros are allowed; the limit is ten characters, not a numeric range.
    EXPECT_TRUE(tf::isCardFilePrefix("0012345678"));
}

// Only the first two files may change: plain templates of card 5 at known lengths. The unknown
// length, the ANSI378 file and card 55's file must stay byte for byte.
TEST_F(TemplateFolder, SavePatchesOnlyTheCardsPlainTemplatesOfKnownLengths) {
    write("5_0.tem", templateBytes(348));
    write("5_1.tem", templateBytes(2488));
    write("5_2.tem", templateBytes(500));
    write("5_0_ANSI378.tem", templateBytes(348));
    write("55_0.tem", templateBytes(348));

    qsizetype written = 0;
    QString failure;
    ASSERT_TRUE(
        tf::blnSaveChangesToBioFile(folder(), "5", TemplateEdit{123456, 2, 1}, written, failure))
        << failure.toStdString();
    // written counts only the files actually rewritten.
    EXPECT_EQ(written, 2);
    for (const QString name : {"5_0.tem", "5_1.tem"}) {
        const auto settings = tf::readTemplateUserSettings(read(name));
        EXPECT_EQ(settings->pin, 123456u);
        EXPECT_EQ(settings->userType, 2);
        EXPECT_EQ(settings->securityLevel, 1);
        // The user id is not part of the edit and must survive the rewrite.
        EXPECT_EQ(settings->userId, 5u);
        // A rewritten file ends up with only the owner read and write bits set.
        EXPECT_EQ(QFile::permissions(folder() + "/" + name),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    EXPECT_EQ(read("5_2.tem"), templateBytes(500));
    EXPECT_EQ(read("5_0_ANSI378.tem"), templateBytes(348));
    EXPECT_EQ(read("55_0.tem"), templateBytes(348));
}

TEST_F(TemplateFolder, SaveReportsAFileItCannotReplace) {
    // A file without write bits is refused whoever runs the program, root included.
    write("7_0.tem", templateBytes(348));
    // 0444 removes every write bit, so the save must fail and leave the content as it was.
    ASSERT_EQ(chmod(QFile::encodeName(folder() + "/7_0.tem").constData(), 0444), 0);

    qsizetype written = 0;
    QString failure;
    EXPECT_FALSE(
        tf::blnSaveChangesToBioFile(folder(), "7", TemplateEdit{1234, 0, 3}, written, failure));
    EXPECT_EQ(written, 0);
    // The failure text begins with the file name and a colon, and written stays 0.
    EXPECT_TRUE(failure.startsWith("7_0.tem: ")) << failure.toStdString();
    EXPECT_EQ(read("7_0.tem"), templateBytes(348));
}

// A template someone else put in a shared folder is neither shown nor edited: written back, it
// would become the user's own and go to the clocks as the employee's.
TEST_F(TemplateFolder, AnotherUsersTemplateIsNeitherReadNorRewritten) {
    write("9_0.tem", templateBytes(348));
    const QByteArray path = QFile::encodeName(folder() + "/9_0.tem");
    // Giving the file to uid 12345 needs the privilege to change owners, so this assert fails when
    // the test runs without it.
    ASSERT_EQ(chown(path.constData(), 12345, 12345), 0);

    tf::TemplateZeroFile file;
    QString failure;
    // The read is refused with a message about the other owner; the save below writes nothing and
    // keeps both owner and content.
    EXPECT_FALSE(tf::blnReadPacketFromBioFile(folder(), "9", file, failure));
    EXPECT_TRUE(failure.contains("belongs to another user")) << failure.toStdString();
    qsizetype written = 0;
    EXPECT_FALSE(
        tf::blnSaveChangesToBioFile(folder(), "9", TemplateEdit{1234, 0, 3}, written, failure));
    EXPECT_EQ(written, 0);
    struct stat state {};
    ASSERT_EQ(::stat(path.constData(), &state), 0);
    EXPECT_EQ(state.st_uid, 12345u);
    EXPECT_EQ(read("9_0.tem"), templateBytes(348));
}

TEST_F(TemplateFolder, ReadTakesThePlainTemplateZero) {
    QByteArray ansi = templateBytes(348);
    // The ANSI file carries user 9, so picking it by mistake would show in userId.
    ansi[0] = 9;
    write("5_0_ANSI378.tem", ansi);
    write("5_0.tem", templateBytes(2488));

    tf::TemplateZeroFile file;
    QString failure;
    // The plain 5_0.tem wins over the ANSI378 file of index 0, and its length comes from the file
    // itself, here 2488.
    ASSERT_TRUE(tf::blnReadPacketFromBioFile(folder(), "5", file, failure));
    EXPECT_EQ(file.fileName, "5_0.tem");
    EXPECT_EQ(file.length, 2488);
    EXPECT_EQ(file.settings.userId, 5u);
    EXPECT_EQ(file.settings.pin, 4321u);
    EXPECT_FALSE(file.modified.isEmpty());
}

TEST_F(TemplateFolder, ReadRefusesMissingShortAndUnsafe) {
    // 20 bytes is below the 34 needed to read the settings.
    write("6_0.tem", QByteArray(20, '\0'));
    tf::TemplateZeroFile file;
    QString failure;
    EXPECT_FALSE(tf::blnReadPacketFromBioFile(folder(), "6", file, failure));
    EXPECT_FALSE(tf::blnReadPacketFromBioFile(folder(), "8", file, failure));
    // A card text with a path part is refused; after all three failures fileName is still empty.
    EXPECT_FALSE(tf::blnReadPacketFromBioFile(folder(), "../6", file, failure));
    EXPECT_TRUE(file.fileName.isEmpty());
}

TEST_F(TemplateFolder, CreatesAMissingFolder) {
    tf::TemplateZeroFile file;
    QString failure;
    // With no folder there is no template, so the read fails, but it creates the folder on the
    // way.
    EXPECT_FALSE(tf::blnReadPacketFromBioFile(folder(), "5", file, failure));
    EXPECT_TRUE(QDir(folder()).exists());
}

} // namespace
