/*
 * Tests the reading and writing of profile files: names matched without case as Latin-1 text,
 * blanks trimmed, line numbers, untouched lines kept byte for byte, removals, a private 0600 mode,
 * and refusal of odd files and of text that would break lines. Each test writes raw bytes into a
 * fresh temporary folder, calls the shared ProfileFiles object through fixture helpers, and checks
 * both the values read back and the exact bytes on disk. A ProfileBatch or ProfileReadPass opened
 * on that object and a path changes what later readValue and writeValue calls on the same path see
 * and store, until it is committed or ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/profile_files.h"

using kl::platform::ProfileBatch;
using kl::platform::ProfileFiles;
using kl::platform::ProfileText;

namespace {

// Every helper works on one file name in the test's own QTemporaryDir, "test.ini" unless told
// otherwise, so tests never share files.
class Profile : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("test.ini")) const {
        return dir.filePath(name);
    }
    // The bytes go to disk unchanged, so a test controls line ends, NUL and Latin-1 bytes exactly;
    // an ASSERT here only leaves the helper, not the test.
    void write(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    QByteArray read(const QString& name = QStringLiteral("test.ini")) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A failed read is reported with its text but still returns, as nullopt, so the test goes on
    // to its own checks.
    std::optional<QString> value(const QString& section, const QString& key) {
        std::optional<QString> result;
        QString failure;
        EXPECT_TRUE(files.readValue(path(), section, key, result, failure))
            << failure.toStdString();
        return result;
    }
    void set(const QString& section, const QString& key, const QString& text) {
        QString failure;
        EXPECT_TRUE(files.writeValue(path(), section, key, text, failure)) << failure.toStdString();
    }
    // Unlike lstat, stat follows a link; its result is not checked, so a missing file gives mode
    // 0.
    static mode_t modeOf(const QString& file) {
        struct stat info {};
        ::stat(QFile::encodeName(file).constData(), &info);
        return info.st_mode & 07777;
    }

    QTemporaryDir dir;
    ProfileFiles files;
};

TEST_F(Profile, MatchesNamesWithoutCaseAndDropsBlanks) {
    write("[Data]\r\n  GPRS_Password =  secret value  \r\nEmpty=\r\n");
    // The section and key are matched without case, and the blanks around the name and the value
    // are dropped, so "  secret value  " reads as "secret value".
    EXPECT_EQ(value("DATA", "gprs_password"), "secret value");
    EXPECT_EQ(value(" data ", "GPRS_PassWord"), "secret value");
    // A key with nothing after '=' is present with an empty value, not absent.
    EXPECT_EQ(value("DATA", "Empty"), "");
    EXPECT_EQ(value("DATA", "Missing"), std::nullopt);
    EXPECT_EQ(value("Other", "GPRS_Password"), std::nullopt);
}

// Every Latin-1 letter matches its other case, and a no-break space (0xA0) around a name or a
// value is a blank like any other, as the names and values are read as Latin-1 text.
TEST_F(Profile, MatchesLatin1NamesWithoutCaseAndDropsTheirBlanks) {
    // The literal is split wherever a hex escape is followed by a hex digit, as "\xC9es" would
    // otherwise be read as one longer escape.
    write("[Donn\xC9"
          "es]\r\n\xA0"
          "Cl\xE9\xA0=\xA0 \xE9t\xE9\xA0\r\n");
    EXPECT_EQ(value(QStringLiteral("DONNÉES"), QStringLiteral("CLÉ")), QStringLiteral("été"));
    EXPECT_EQ(value(QStringLiteral("données"), QStringLiteral("clé")), QStringLiteral("été"));
    // Lines count from 1; the key is on the second line, after the section header.
    EXPECT_EQ(files.keyLineNumber(path(), QStringLiteral("Données"), QStringLiteral("Clé")), 2);
    QString failure;
    ASSERT_TRUE(files.writeValue(path(), QStringLiteral("DONNÉES"), QStringLiteral("CLÉ"),
                                 QStringLiteral("hiver"), failure));
    // The key keeps its name as spelt in the file.
    EXPECT_EQ(read(), "[Donn\xC9"
                      "es]\r\n\xA0"
                      "Cl\xE9\xA0=hiver\r\n");
}

// A text read whole answers from the reading it was taken from: a write after it, in a batch
// or not, changes the file and what the next reading says, never that text.
TEST_F(Profile, ATextReadWholeKeepsItsReading) {
    write("[S]\r\na=1\r\n");
    QString failure;
    ProfileText first;
    // This reading is taken before either write below and must still answer "1" at the end.
    ASSERT_TRUE(files.readText(path(), first, failure)) << failure.toStdString();
    set("S", "a", "2");
    ProfileText second;
    ASSERT_TRUE(files.readText(path(), second, failure)) << failure.toStdString();
    {
        ProfileBatch batch(files, path());
        set("S", "a", "3");
        // Inside the batch the write is seen at once by a read through the same ProfileFiles
        // object.
        EXPECT_EQ(value("S", "a"), "3");
    }
    EXPECT_EQ(first.value("S", "a"), "1");
    EXPECT_EQ(second.value("S", "a"), "2");
    EXPECT_EQ(first.serialize(), "[S]\r\na=1\r\n");
}

TEST_F(Profile, MissingFileReadsAsEmpty) {
    EXPECT_EQ(value("DATA", "Key"), std::nullopt);
    QStringList lines{"left over"};
    QString failure;
    // The stale entry in lines is cleared, so a missing file gives an empty section, and reading
    // it never creates the file.
    EXPECT_TRUE(files.readSection(path(), "CLOCKS", lines, failure));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(Profile, FirstOfTwoEqualKeysOrSectionsCounts) {
    // "k" and "K" are one key and "[A]" and "[a]" one section; the first of each wins, so "second"
    // and "third" are never read.
    write("[A]\nk=first\nK=second\n[a]\nk=third\n");
    EXPECT_EQ(value("A", "k"), "first");
}

TEST_F(Profile, IgnoresCommentsAndKeysBeforeAnySection) {
    write("k=outside\n[A]\n;k=commented\nk=inside\n");
    EXPECT_EQ(value("A", "k"), "inside");
    // A key before any section header cannot be reached, not even with an empty section name.
    EXPECT_EQ(value("", "k"), std::nullopt);
}

// The line a message names is the one whose value is read: the first of two equal keys, in
// the first of two equal sections, counting every line of the file from 1.
TEST_F(Profile, NamesTheLineNumberOfTheKeyThatIsRead) {
    write("; top\r\nk=outside\r\n[A]\r\n\r\n;k=commented\r\nk=first\r\nk=second\r\n[B]\n"
          "x=1\n[a]\nk=third\n");
    EXPECT_EQ(files.keyLineNumber(path(), "a", "K"), 6);
    EXPECT_EQ(files.keyLineNumber(path(), "B", "x"), 9);
    EXPECT_EQ(files.keyLineNumber(path(), "A", "missing"), std::nullopt);
    EXPECT_EQ(files.keyLineNumber(path(), "C", "k"), std::nullopt);
    EXPECT_EQ(files.keyLineNumber(path("none.ini"), "A", "k"), std::nullopt);
}

// About 66 KB of key lines in one section, all of which must come back.
TEST_F(Profile, ReadsAWholeSectionWithoutALimit) {
    QByteArray text = "[CLOCKS]\r\n";
    for (int i = 0; i < 600; ++i)
        text += "Clock" + QByteArray::number(i) + " = " + QByteArray(100, 'x') + "\r\n";
    text += "\r\n; note\r\nno equals sign\r\n[NEXT]\r\nk=v\r\n";
    write(text);
    QStringList lines;
    QString failure;
    ASSERT_TRUE(files.readSection(path(), "clocks", lines, failure));
    // The 600 clock lines plus "no equals sign"; the blank line and the comment are skipped.
    ASSERT_EQ(lines.size(), 601);
    // A returned line is the key and value joined by '=' with the blanks around them dropped.
    EXPECT_EQ(lines.first(), "Clock0=" + QString(100, 'x'));
    EXPECT_EQ(lines.at(599), "Clock599=" + QString(100, 'x'));
    EXPECT_EQ(lines.last(), "no equals sign");
}

// Only the lines whose values change are rewritten, as key=value with no blanks; every other byte
// stays as written by hand.
TEST_F(Profile, WriteKeepsEveryOtherLineByteForByte) {
    const QByteArray before = "; Written by hand\r\n"
                              "[DETAILS]\r\n"
                              "Version=1.0.0\r\n"
                              "Created=11-Dec-2026 00:00:00\r\n"
                              "\r\n"
                              "[DATA]\r\n"
                              "RepeatMin = 10\r\n"
                              "Unknown\tKey =\tkept as is \r\n"
                              "\r\n"
                              "[COMMS]\r\n"
                              "ComPort=1\r\n"
                              "ComSpeed=9600\r\n";
    write(before);
    set("data", "repeatmin", "30");
    set("DATA", "NewKey", "new");
    set("DETAILS", "Version", "1.2.3");
    set("EXTERNAL_DATABASE_DETAILS", "Enabled", "False");
    // The key keeps the spelling "RepeatMin" from the file, a new key goes after the section's
    // last key line and before its blank line, and a new section goes at the end of the file.
    EXPECT_EQ(read(), "; Written by hand\r\n"
                      "[DETAILS]\r\n"
                      "Version=1.2.3\r\n"
                      "Created=11-Dec-2026 00:00:00\r\n"
                      "\r\n"
                      "[DATA]\r\n"
                      "RepeatMin=30\r\n"
                      "Unknown\tKey =\tkept as is \r\n"
                      "NewKey=new\r\n"
                      "\r\n"
                      "[COMMS]\r\n"
                      "ComPort=1\r\n"
                      "ComSpeed=9600\r\n"
                      "[EXTERNAL_DATABASE_DETAILS]\r\n"
                      "Enabled=False\r\n");
}

TEST_F(Profile, RemovesEveryLineOfAKeyAndNothingElse) {
    write("[Z]\r\n; zones\r\n0=a\r\n Old = b\r\n1=c\r\nOLD=d\r\n\r\n[Y]\r\nold=kept\r\n");
    QString failure;
    // Both " Old = b" and "OLD=d" go, as each matches without case and blanks; "old" in [Y] is
    // another section and stays.
    ASSERT_TRUE(files.removeValue(path(), "z", "old", failure)) << failure.toStdString();
    EXPECT_EQ(read(), "[Z]\r\n; zones\r\n0=a\r\n1=c\r\n\r\n[Y]\r\nold=kept\r\n");
    EXPECT_EQ(value("Z", "old"), std::nullopt);
    EXPECT_EQ(value("Z", "1"), "c");
    set("Z", "1", "changed");
    EXPECT_EQ(read(), "[Z]\r\n; zones\r\n0=a\r\n1=changed\r\n\r\n[Y]\r\nold=kept\r\n");

    const QByteArray before = read();
    // Removing a missing key, from a missing section or from a missing file succeeds and writes
    // nothing, and creates no file.
    EXPECT_TRUE(files.removeValue(path(), "Z", "missing", failure));
    EXPECT_TRUE(files.removeValue(path(), "missing", "0", failure));
    EXPECT_TRUE(files.removeValue(path("absent.ini"), "Z", "0", failure));
    EXPECT_EQ(read(), before);
    EXPECT_FALSE(QFile::exists(path("absent.ini")));
}

TEST_F(Profile, RemovalInsideABatchIsSeenAtOnceAndStoredOnCommit) {
    write("[Z]\r\n0=a\r\n1=b\r\n");
    // The batch holds every write on this path until commit.
    ProfileBatch batch(files, path());
    QString failure;
    ASSERT_TRUE(files.removeValue(path(), "Z", "0", failure));
    EXPECT_EQ(value("Z", "0"), std::nullopt);
    set("Z", "0", "new");
    EXPECT_EQ(read(), "[Z]\r\n0=a\r\n1=b\r\n");
    ASSERT_TRUE(batch.commit(failure)) << failure.toStdString();
    // The removed key, set again, is a new line at the end of its section, after "1=b".
    EXPECT_EQ(read(), "[Z]\r\n1=b\r\n0=new\r\n");
}

TEST_F(Profile, KeepsLfLineEndsAndEndsACutLastLine) {
    write("[A]\nk=1");
    set("A", "j", "2");
    set("B", "k", "3");
    // The new lines take the file's LF ends, and the cut last line "k=1" is ended before "j=2" is
    // put after it.
    EXPECT_EQ(read(), "[A]\nk=1\nj=2\n[B]\nk=3\n");
}

TEST_F(Profile, KeepsLatin1BytesThroughARoundTrip) {
    write("[A]\r\nname=Caf\xe9 \xa3"
          "5\r\nother=\xff\r\n");
    // Bytes are read as Latin-1: 0xE9 is é and 0xA3 is £, and the new value is written back as the
    // byte 0xEB.
    EXPECT_EQ(value("A", "name"), QString::fromUtf8("Café £5"));
    set("A", "new", QString::fromUtf8("Zoë"));
    EXPECT_EQ(read(), "[A]\r\nname=Caf\xe9 \xa3"
                      "5\r\nother=\xff\r\nnew=Zo\xeb\r\n");
}

TEST_F(Profile, CreatesANewFileWithCrLfAndMode0600) {
    set("DETAILS", "Version", "1.0.0");
    set("DATA", "LocalIP", "0.0.0.0");
    // A new file uses CRLF ends, and its sections come in the order they were first written.
    EXPECT_EQ(read(), "[DETAILS]\r\nVersion=1.0.0\r\n[DATA]\r\nLocalIP=0.0.0.0\r\n");
    EXPECT_EQ(modeOf(path()), 0600u);
}

TEST_F(Profile, EveryWriteLeavesTheFilePrivate) {
    write("[A]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    set("A", "k", "2");
    // The 0644 found on the file becomes 0600 after a write.
    EXPECT_EQ(modeOf(path()), 0600u);
    // No temporary file is left beside the profile after the write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"test.ini"});
}

TEST_F(Profile, LoneCrEndsALineAndNewLinesTakeIt) {
    write("[A]\rk=1\rj=2\r[B]\rk=3");
    EXPECT_EQ(value("A", "k"), "1");
    EXPECT_EQ(value("A", "j"), "2");
    EXPECT_EQ(value("B", "k"), "3");
    set("A", "n", "4");
    // With lone CR ends the new line takes a CR; the untouched last line "k=3" stays without an
    // end.
    EXPECT_EQ(read(), "[A]\rk=1\rj=2\rn=4\r[B]\rk=3");
}

// A NUL ends a value as the profile calls read it, but a line holding one is kept whole until a
// new value is set: setting what was read rewrites nothing. Its section's lines show it.
TEST_F(Profile, NulEndsAValueAndTheLineIsKeptUntilANewValueIsSet) {
    const QByteArray withNul = QByteArray("[A]\r\nk=ab") + '\0' + "cd\r\n";
    write(withNul + "j=1\r\n");
    EXPECT_EQ(value("A", "k"), "ab");
    QStringList lines;
    QString failure;
    ASSERT_TRUE(files.readSection(path(), "A", lines, failure)) << failure.toStdString();
    // readSection shows the NUL as ProfileText::NulStandIn rather than cutting the line there.
    EXPECT_EQ(lines, QStringList({"k=ab" + QString(QChar(ProfileText::NulStandIn)) + "cd", "j=1"}));
    set("A", "j", "2");
    EXPECT_EQ(read(), withNul + "j=2\r\n");
    set("A", "k", *value("A", "k"));
    EXPECT_EQ(read(), withNul + "j=2\r\n");
    set("A", "k", "abcd");
    EXPECT_EQ(read(), "[A]\r\nk=abcd\r\nj=2\r\n");
}

TEST_F(Profile, RemovesEveryKeyOfASectionAndKeepsTheRest) {
    // Every line with an '=' in [Z] goes, even "=c" with an empty key; the comment and "no equals"
    // stay.
    write("[Z]\r\n; zones\r\n0=a\r\n Old = b\r\n=c\r\nno equals\r\n\r\n[Y]\r\nold=kept\r\n");
    QString failure;
    ASSERT_TRUE(files.removeSectionKeys(path(), "z", failure)) << failure.toStdString();
    EXPECT_EQ(read(), "[Z]\r\n; zones\r\nno equals\r\n\r\n[Y]\r\nold=kept\r\n");
    set("Z", "0", "new");
    EXPECT_EQ(read(), "[Z]\r\n; zones\r\nno equals\r\n0=new\r\n\r\n[Y]\r\nold=kept\r\n");
}

TEST_F(Profile, RemovesOnlyTheSectionKeysAFilterAccepts) {
    write("[Z]\r\n0=a\r\n1 = b\r\n2=c\r\n");
    QString failure;
    ASSERT_TRUE(files.removeSectionKeys(path(), "Z", failure,
                                        [](const QString& line) { return line != "1=b"; }));
    EXPECT_EQ(read(), "[Z]\r\n1 = b\r\n");
    set("Z", "1", "changed");
    EXPECT_EQ(read(), "[Z]\r\n1=changed\r\n");
}

// A pipe, a link to /dev/zero and a 17 MiB file are each refused for reading and for writing, and
// the read failure names the file.
TEST_F(Profile, RefusesFilesThatAreNoRegularFileOrTooLarge) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.ini")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero.ini")));
    {
        QFile huge(path("huge.ini"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(17 * 1024 * 1024));
    }
    for (const char* name : {"fifo.ini", "zero.ini", "huge.ini"}) {
        SCOPED_TRACE(name);
        std::optional<QString> result;
        QString failure;
        EXPECT_FALSE(files.readValue(path(name), "A", "k", result, failure));
        EXPECT_TRUE(failure.contains(name)) << failure.toStdString();
        failure.clear();
        EXPECT_FALSE(files.writeValue(path(name), "A", "k", "1", failure));
        EXPECT_FALSE(failure.isEmpty());
    }
}

TEST_F(Profile, RefusesTextThatWouldBreakTheLines) {
    write("[A]\r\nk=1\r\n");
    const struct {
        const char* name;
        QString section, key, value;
    } cases[] = {{"ValueWithCrLf", "A", "k", "1\r\n[B]"},
                 {"ValueWithNul", "A", "k", QString("1") + QChar(0) + "2"},
                 {"ValueWithLf", "A", "k", "x\ny=2"},
                 {"KeyWithEquals", "A", "k=j", "1"},
                 {"SectionWithBracket", "A]", "k", "1"},
                 {"EmptyKey", "A", " ", "1"},
                 {"EmptySection", "", "k", "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString failure;
        EXPECT_FALSE(files.writeValue(path(), c.section, c.key, c.value, failure));
        EXPECT_FALSE(failure.isEmpty());
    }
    // No refused write touched the file.
    EXPECT_EQ(read(), "[A]\r\nk=1\r\n");
}

TEST_F(Profile, ReadOnlyFileIsNotReplaced) {
    write("[A]\r\nk=1\r\n");
    // A read-only file is not replaced even though its folder is writable, and the failure says
    // why.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0444), 0);
    QString failure;
    EXPECT_FALSE(files.writeValue(path(), "A", "k", "2", failure));
    EXPECT_TRUE(failure.contains("read-only")) << failure.toStdString();
    EXPECT_EQ(read(), "[A]\r\nk=1\r\n");
    EXPECT_EQ(value("A", "k"), "1");
}

TEST_F(Profile, WriteIntoAVanishedFolderFails) {
    const QString gone = dir.filePath("gone/test.ini");
    QString failure;
    // The missing folder is not made, so no file is written.
    EXPECT_FALSE(files.writeValue(gone, "A", "k", "2", failure));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_FALSE(QFile::exists(gone));
}

TEST_F(Profile, SeesChangesMadeByOthersOfTheSameSize) {
    // Both texts are 10 bytes, so a change that keeps the size must still be seen on the next
    // read.
    write("[A]\r\nk=1\r\n");
    EXPECT_EQ(value("A", "k"), "1");
    write("[A]\r\nk=2\r\n");
    EXPECT_EQ(value("A", "k"), "2");
    QFile::remove(path());
    EXPECT_EQ(value("A", "k"), std::nullopt);
}

TEST_F(Profile, UnreadableFileIsAFailureNotAnEmptyFile) {
    // A folder where the file should be is a failure, not a missing file that reads as empty.
    ASSERT_TRUE(QDir(dir.path()).mkdir("test.ini"));
    std::optional<QString> result;
    QString failure;
    EXPECT_FALSE(files.readValue(path(), "A", "k", result, failure));
    EXPECT_FALSE(failure.isEmpty());
}

TEST_F(Profile, BatchWritesOnceWhenCommitted) {
    write("[A]\r\nk=1\r\n");
    {
        ProfileBatch batch(files, path());
        set("A", "k", "2");
        set("B", "j", "3");
        EXPECT_EQ(value("A", "k"), "2");
        // Until commit the file on disk is unchanged while reads already show the batch's values.
        EXPECT_EQ(read(), "[A]\r\nk=1\r\n");
        QString failure;
        EXPECT_TRUE(batch.commit(failure)) << failure.toStdString();
    }
    EXPECT_EQ(read(), "[A]\r\nk=2\r\n[B]\r\nj=3\r\n");
}

TEST_F(Profile, DiscardedBatchLeavesTheFile) {
    write("[A]\r\nk=1\r\n");
    {
        ProfileBatch batch(files, path());
        set("A", "k", "2");
    }
    EXPECT_EQ(read(), "[A]\r\nk=1\r\n");
    EXPECT_EQ(value("A", "k"), "1");
}

TEST_F(Profile, FailedBatchReportsAndReadsTheDiskAgain) {
    write("[A]\r\nk=1\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0444), 0);
    ProfileBatch batch(files, path());
    set("A", "k", "2");
    QString failure;
    EXPECT_FALSE(batch.commit(failure));
    EXPECT_TRUE(failure.contains("read-only")) << failure.toStdString();
    // After the failed commit the next read comes from the disk, not from the batch's values.
    EXPECT_EQ(value("A", "k"), "1");
}

TEST_F(Profile, BadValueInABatchFailsTheWholeBatch) {
    write("[A]\r\nk=1\r\n");
    ProfileBatch batch(files, path());
    set("A", "k", "2");
    QString failure;
    // The bad value is refused at once, and the batch that holds it then fails as a whole: the
    // valid "k=2" is not stored either.
    EXPECT_FALSE(files.writeValue(path(), "A", "name", "two\nlines", failure));
    EXPECT_FALSE(batch.commit(failure));
    EXPECT_TRUE(failure.contains("line break")) << failure.toStdString();
    EXPECT_EQ(read(), "[A]\r\nk=1\r\n");
}

} // namespace

TEST_F(Profile, AReadPassReadsOneVersionOfTheFileAndWritesKeepOthersChanges) {
    write("[S]\r\na=1\r\n");
    {
        // While the pass lasts, reads answer from the one reading it took, so the file replaced on
        // disk below is not seen.
        const kl::platform::ProfileReadPass pass(files, path());
        EXPECT_EQ(value("S", "a"), "1");
        write("[S]\r\na=2\r\nb=2\r\n"); // another process replaces the file meanwhile
        EXPECT_EQ(value("S", "a"), "1");
        EXPECT_EQ(value("S", "b"), std::nullopt);
        set("S", "c", "3");
        EXPECT_EQ(value("S", "b"), "2");
        EXPECT_EQ(value("S", "c"), "3");
    }
    // Once the pass ends, reads go back to the disk.
    EXPECT_EQ(read(), "[S]\r\na=2\r\nb=2\r\nc=3\r\n");
    write("[S]\r\na=4\r\n");
    EXPECT_EQ(value("S", "a"), "4");
}
