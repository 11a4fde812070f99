/*
 * Tests blnWriteClockFile, which writes a clock's settings reply into the Time Clock Settings
 * folder, and blnCopyToApplicationBin, which copies a chosen firmware image over application.bin.
 * With an empty serial, the reply is read as a legacy frame: its site and clock name the file
 * Clock<site>-<clock>.ini, and the pieces of its data field, split at tildes, become CRLF lines.
 * With a serial, a JSON answer is written to <serial>.ini laid out on indented lines. Names taken
 * from a reply or a serial are refused when unsafe, and each refusal is audited.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>

#include "data_files_fixture.h"
#include "settings/clock_files.h"

using namespace kl::settings;

namespace {

// A legacy settings reply: 8 characters of frame head, site, clock, 3 more characters, the
// data field, and a 5-character tail.
QString legacyReply(const QString& site, const QString& clock, const QString& data) {
    // The literals are split because a hex escape takes in every hex digit that follows it:
    // written as one literal, \x01 would swallow 0001999 and \x03 would swallow ABCD. With empty
    // data the frame is 8+4+4+3+5 = 24 characters.
    return "\x01"
           "0001999" +
           site + clock + "1RS" + data +
           "\x03"
           "ABCD";
}

class ClockFiles : public kl::test::DataFilesTest {
protected:
    QByteArray settingsFile(const QString& name) const {
        return folder.readFile("Time Clock Settings/" + name);
    }
    QStringList settingsFiles() const {
        // The names are sorted, so the test can compare the list in a fixed order.
        return QDir(folder.filePath("Time Clock Settings")).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(ClockFiles, LegacyReplyPiecesBecomeLines) {
    // 24 characters is the shortest reply that is accepted. ShortReplyIsReported shows that 23 is
    // refused.
    ASSERT_EQ(legacyReply("0001", "0002", "").size(), 24);
    ASSERT_TRUE(blnWriteClockFile(app, "", legacyReply("0001", "0002", "A=1~B=2~C=3")));
    EXPECT_EQ(settingsFile("Clock0001-0002.ini"), "A=1\r\nB=2\r\nC=3\r\n");
    ASSERT_TRUE(blnWriteClockFile(app, "", legacyReply("0001", "0003", "Only")));
    EXPECT_EQ(settingsFile("Clock0001-0003.ini"), "Only\r\n");
    // A CRLF already in the data stays as it is, and the tilde after it still splits a line.
    ASSERT_TRUE(blnWriteClockFile(app, "", legacyReply("0001", "0005", "A=1\r\nB = 2~C=3")));
    EXPECT_EQ(settingsFile("Clock0001-0005.ini"), "A=1\r\nB = 2\r\nC=3\r\n");
    // Empty data still creates the file, with no lines in it.
    ASSERT_TRUE(blnWriteClockFile(app, "", legacyReply("0001", "0004", "")));
    EXPECT_EQ(settingsFile("Clock0001-0004.ini"), "");
    EXPECT_EQ(settingsFiles(), QStringList({"Clock0001-0002.ini", "Clock0001-0003.ini",
                                            "Clock0001-0004.ini", "Clock0001-0005.ini"}));
}

TEST_F(ClockFiles, WritingAgainReplacesTheFileAndLeavesItPrivate) {
    ASSERT_TRUE(blnWriteClockFile(app, "", legacyReply("0001", "0002", "A=1~B=2")));
    const QByteArray path =
        QFile::encodeName(folder.filePath("Time Clock Settings/Clock0001-0002.ini"));
    // The file is made readable by all before the rewrite. The rewrite replaces it and leaves it
    // readable and writable by the owner only.
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    ASSERT_TRUE(blnWriteClockFile(app, "", legacyReply("0001", "0002", "ConfigKey=1234")));
    EXPECT_EQ(settingsFile("Clock0001-0002.ini"), "ConfigKey=1234\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ClockFiles, EveryClockSiteMapsToLetters) {
    // An all-asterisk site or clock maps to letters. A single asterisk among digits is refused, as
    // NamesFromTheReplyOrSerialMustBeSafe shows.
    ASSERT_TRUE(blnWriteClockFile(app, "", legacyReply("****", "****", "A=1")));
    EXPECT_EQ(settingsFiles(), QStringList({"ClockAAAA-AAAA.ini"}));
}

TEST_F(ClockFiles, BlankReplyWritesNothing) {
    // A blank or whitespace-only reply counts as success but writes no file, with or without a
    // serial.
    EXPECT_TRUE(blnWriteClockFile(app, "", ""));
    EXPECT_TRUE(blnWriteClockFile(app, "SN1", "   "));
    EXPECT_TRUE(settingsFiles().isEmpty());
}

TEST_F(ClockFiles, ShortReplyIsReported) {
    app.settings.LogGeneralErrors = true;
    // One character short of the 24-character minimum, so it fails and writes no file.
    EXPECT_FALSE(blnWriteClockFile(app, "", legacyReply("0001", "0002", "").left(23)));
    EXPECT_TRUE(settingsFiles().isEmpty());
    // The report reaches the audit log because LogGeneralErrors was switched on above.
    EXPECT_TRUE(auditLog().contains("basThisApp:blnWriteClockFile()"));
}

TEST_F(ClockFiles, JsonAnswerIsLaidOutForReading) {
    // The serial names the file. Each JSON member goes on its own line with four spaces of indent
    // and CRLF line ends.
    ASSERT_TRUE(blnWriteClockFile(app, "R7-0042", R"({"Serial":"R7-0042","Volume":5})"));
    EXPECT_EQ(settingsFile("R7-0042.ini"), "{\r\n"
                                           "    \"Serial\":\"R7-0042\",\r\n"
                                           "    \"Volume\":5\r\n"
                                           "}\r\n");
}

TEST_F(ClockFiles, NamesFromTheReplyOrSerialMustBeSafe) {
    // Each of these is refused: a site holding a path, a clock with a dot, an asterisk among
    // digits, a serial holding a path, and a serial with a CR LF.
    EXPECT_FALSE(blnWriteClockFile(app, "", legacyReply("../x", "0002", "A=1")));
    EXPECT_FALSE(blnWriteClockFile(app, "", legacyReply("0001", "00.2", "A=1")));
    EXPECT_FALSE(blnWriteClockFile(app, "", legacyReply("0*01", "0002", "A=1")));
    EXPECT_FALSE(blnWriteClockFile(app, "../../KVDClock", "{}"));
    EXPECT_FALSE(blnWriteClockFile(app, "SN\r\n1", "{}"));
    EXPECT_TRUE(settingsFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.filePath("KVDClock.ini")));
    // Each of the five refusals writes one audit line.
    EXPECT_EQ(auditLog().count("Refused file name from outside data: "), 5);
    // The CR and LF from the serial are replaced by question marks in the audit text.
    EXPECT_TRUE(auditLog().contains("Refused file name from outside data: SN??1\r\n"))
        << "a line end from outside never splits the audit line";
}

class FirmwareCopy : public kl::test::DataFilesTest {
protected:
    QString image() const { return folder.filePath("application.bin"); }
};

TEST_F(FirmwareCopy, CopiesTheChosenImage) {
    // The length is given so that the leading zero byte is kept: 3 bytes plus " firmware" makes
    // 12.
    const QByteArray bytes("\x00\x01\xFF firmware", 12);
    writeData("fw-2.1.bin", bytes);
    folder.writeFile("application.bin", "old image");
    ASSERT_TRUE(blnCopyToApplicationBin(dataPath("fw-2.1.bin")));
    EXPECT_EQ(folder.readFile("application.bin"), bytes);
}

TEST_F(FirmwareCopy, ChoosingTheImageItselfCopiesNothing) {
    folder.writeFile("application.bin", "current");
    // Choosing application.bin itself, even spelled in another case, reports success and leaves
    // the file as it was.
    EXPECT_TRUE(blnCopyToApplicationBin(image()));
    EXPECT_TRUE(blnCopyToApplicationBin(folder.filePath("APPLICATION.BIN")));
    EXPECT_EQ(folder.readFile("application.bin"), "current");
}

TEST_F(FirmwareCopy, ABadChoiceKeepsTheOldImage) {
    folder.writeFile("application.bin", "current");
    EXPECT_FALSE(blnCopyToApplicationBin(dataPath("missing.bin")));
    // A missing file or an empty name fails, and the current image stays in place.
    EXPECT_FALSE(blnCopyToApplicationBin(dataPath("")));
    EXPECT_EQ(folder.readFile("application.bin"), "current");
    QFile::remove(image());
    // When there is no image to begin with, a failed copy does not create one.
    EXPECT_FALSE(blnCopyToApplicationBin(dataPath("missing.bin")));
    EXPECT_FALSE(QFile::exists(image()));
}

} // namespace
