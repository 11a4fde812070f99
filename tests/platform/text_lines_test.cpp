/*
 * Checks that readLatin1Lines takes each byte of a file as one Latin-1 character and splits lines
 * at CRLF, LF or a lone CR. It also checks that text from latin1CrlfLines reads back unchanged,
 * and that a missing path, a folder and a file under another's exclusive flock each get their own
 * status. The TextFile fixture writes each test's bytes to lines.txt in a fresh temporary folder
 * and returns its path.
 */
#include <gtest/gtest.h>

#include <sys/file.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/text_lines.h"

using kl::platform::latin1CrlfLines;
using kl::platform::readLatin1Lines;
using kl::platform::TextReadStatus;

namespace {

struct Case {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};
// gtest prints a failing parameter through this overload, so a case shows as its name rather than
// its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class TextFile : public ::testing::Test {
protected:
    // WriteOnly truncates, so each call replaces lines.txt; the QFile closes at return, so the
    // bytes are on disk before the path is read.
    QString write(const QByteArray& bytes) const {
        const QString path = dir.filePath("lines.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

class Latin1Lines : public TextFile, public ::testing::WithParamInterface<Case> {};

TEST_P(Latin1Lines, SplitsAtCrlfLfAndLoneCr) {
    const QString path = write(GetParam().bytes);
    QStringList lines;
    QString failure;
    ASSERT_EQ(readLatin1Lines(path, lines, failure), TextReadStatus::Read);
    EXPECT_EQ(lines, GetParam().lines);
}

// A line ends at CRLF, LF or a lone CR: "a\n\rb" gives a, then an empty line ended by the CR, then
// b, while a CR at the very end adds no empty line.
INSTANTIATE_TEST_SUITE_P(
    Endings, Latin1Lines,
    ::testing::Values(
        Case{"Empty", "", {}}, Case{"Crlf", "a\r\nb\r\n", {"a", "b"}},
        Case{"Lf", "a\nb\n", {"a", "b"}}, Case{"LastLineUnended", "a\r\nb", {"a", "b"}},
        Case{"BlankLinesKept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        Case{"CrAtEndDropped", "a\r", {"a"}}, Case{"LoneCrEndsALine", "a\rb\r\n", {"a", "b"}},
        Case{"CrOnly", "a\rb\r\rc", {"a", "b", "", "c"}}, Case{"LfCr", "a\n\rb", {"a", "", "b"}},
        Case{"Latin1Bytes", "caf\xe9,\xff\r\n", {QString::fromLatin1("caf\xe9,\xff")}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(TextFile, EveryByteSurvivesTheRoundTrip) {
    QString all;
    for (int code = 1; code < 256; ++code) {
        if (code != '\r' && code != '\n')
            all += QChar(code);
    }
    const QByteArray bytes = latin1CrlfLines({all, "second"});
    EXPECT_TRUE(bytes.endsWith("second\r\n"));
    QStringList lines;
    QString failure;
    ASSERT_EQ(readLatin1Lines(write(bytes), lines, failure), TextReadStatus::Read);
    EXPECT_EQ(lines, QStringList({all, "second"}));
}

TEST_F(TextFile, MissingFolderAndLockedFilesSayWhy) {
    QStringList lines{"old"};
    QString failure;
    // A missing file also empties lines, which held "old" before the call.
    EXPECT_EQ(readLatin1Lines(dir.filePath("none.txt"), lines, failure), TextReadStatus::Missing);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(readLatin1Lines(dir.path(), lines, failure), TextReadStatus::Unreadable);

    const QString path = write("a\r\n");
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    // LOCK_NB makes the test fail rather than hang if the lock is refused.
    ASSERT_EQ(::flock(writer.handle(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(readLatin1Lines(path, lines, failure), TextReadStatus::InUse);
    EXPECT_FALSE(failure.isEmpty());
    ::flock(writer.handle(), LOCK_UN);
    EXPECT_EQ(readLatin1Lines(path, lines, failure), TextReadStatus::Read);
}

} // namespace
