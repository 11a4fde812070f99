// A journal whose replay cannot put committed lines in their file, because the journal is
// damaged or the file is another one now: the lines are kept for the user in the journal, set
// aside under a name that says so, and saves go on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "append_journal_fixture.h"
#include "platform/journal/append_journal.h"
#include "support/generous_wait.h"
#include "support/planted_files.h"

namespace kl::platform::journal {
namespace {

using AppendReplayTest = AppendJournalFixture;

// The journal's "<device> <inode> <path>" of the file now at `path`, as its records name it.
QByteArray numberedPath(const QString& path) {
    struct stat state {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &state), 0);
    return QByteArray::number(quint64(state.st_dev)) + ' ' +
           QByteArray::number(quint64(state.st_ino)) + ' ' +
           QFile::encodeName(path).toPercentEncoding();
}

// A save killed after its sync, whose record for one file was then damaged: a place before the
// file's start, one that is no number, one past the largest file there can be. The lines of
// the other file are completed, the damaged file is left as it is, and the journal, which
// alone holds what it lacks, is set aside and said, so the next save goes on.
TEST_F(AppendReplayTest, ADamagedJournalIsSetAsideWithItsLinesAndSavesGoOn) {
    const struct {
        const char* name;
        QByteArray offset;
    } cases[] = {
        {"before the file's start", "-7"},
        {"no number", "7x"},
        {"past the largest file", "9223372036854775806"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierReplays();
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        m_folder.writeFile("Data/Other.txt", "other\r\n");
        crashAfter([&] {
            AppendTransaction unit(journal());
            QString failure;
            ::_exit(unit.append(data("Export.txt"), "a\r\n", failure) &&
                            unit.append(data("Other.txt"), "b\r\n", failure) && unit.sync(failure)
                        ? 0
                        : 1);
        });
        // A power cut took the export file's line; the record of the other file is damaged.
        ASSERT_TRUE(QFile::resize(data("Export.txt"), 5));
        ASSERT_TRUE(QFile::resize(data("Other.txt"), 7));
        QByteArray damaged = m_folder.readFile("Unit.journal");
        const QByteArray record = "B 7 " + numberedPath(data("Other.txt"));
        ASSERT_EQ(damaged.count(record), 1) << damaged.toStdString();
        damaged = withRecordsNaming(damaged, record, "B " + c.offset + record.sliced(3));
        ASSERT_NO_FATAL_FAILURE(writeJournal(damaged));

        const JournalReplay replay = rollBackInterruptedAppends(journal());

        EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
        EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\na\r\n");
        EXPECT_EQ(m_folder.readFile("Data/Other.txt"), "other\r\n");
        EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
        const QStringList asides = setAsideJournals();
        if (asides.size() != 1) {
            ADD_FAILURE() << "set aside: " << asides.join(' ').toStdString();
            continue;
        }
        EXPECT_EQ(m_folder.readFile(asides.first()), damaged);
        EXPECT_TRUE(replay.notice.contains(m_folder.filePath(asides.first())) &&
                    replay.notice.contains(data("Other.txt")) &&
                    replay.notice.contains("the journal is damaged") &&
                    replay.notice.contains("add those it lacks by hand"))
            << replay.notice.toStdString();
        EXPECT_EQ(m_notes, QStringList{replay.notice});

        AppendTransaction next(journal());
        QString failure;
        EXPECT_TRUE(next.append(data("Other.txt"), "c\r\n", failure) && next.sync(failure) &&
                    next.finish(failure))
            << failure.toStdString();
        EXPECT_EQ(m_folder.readFile("Data/Other.txt"), "other\r\nc\r\n");
    }
}

// The byte a damage puts in place of `byte`: a digit or a letter another one of its kind (a
// number or a name that reads as well as the first), any other byte one bit off.
char damagedByte(char byte) {
    if (byte >= '0' && byte <= '9')
        return byte == '9' ? '0' : char(byte + 1);
    if (byte >= 'a' && byte <= 'z')
        return byte == 'z' ? 'a' : char(byte + 1);
    if (byte >= 'A' && byte <= 'Z')
        return byte == 'Z' ? 'A' : char(byte + 1);
    return char(byte ^ 1);
}

// A committed journal that cannot all be read: damaged in its first letter, holding a line of a
// kind the journal has none of before its commit, a record shorter than its count, or one byte
// of any record changed, in its file name and numbers too, or made a line end (the line of the
// file that settles the unit, the note of a file before it was created and after, the note of
// a file that was there, the appends' lines and bytes, the commit). Each record carries its own
// check, so a damaged one never reads as another. Whether what follows the damage was
// committed cannot be told, so nothing is waited for and the journal is set aside with its
// notice; nothing the damaged part names is touched once its work file is gone (the unit may
// have taken effect), while a work file that still stands shows it did not, and the files noted
// before the damage are cut back, so that the lines the work file gives again are not doubled.
// A record cut off at the journal's end, with no commit after it, is the unfinished tail of a
// save a crash cut while its journal was written: it alone is dropped, and the rest replayed.
TEST_F(AppendReplayTest, AJournalIsNeverDeletedUnread) {
    for (const bool workFileStands : {false, true}) {
        SCOPED_TRACE(workFileStands ? "its work file still there" : "its work file gone");
        forgetEarlierReplays();
        QFile::remove(data("Created.txt"));
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        m_folder.writeFile("Work.txt", "refused line\r\n");
        crashAfter([&] {
            AppendTransaction unit(journal());
            QString failure;
            ::_exit(unit.settleWith(m_folder.filePath("Work.txt"), failure) &&
                            unit.append(data("Export.txt"), "a\r\nb\r\n", failure) &&
                            unit.append(data("Created.txt"), "c\r\n", failure) && unit.sync(failure)
                        ? 0
                        : 1);
        });
        if (!workFileStands) {
            ASSERT_TRUE(QFile::remove(m_folder.filePath("Work.txt")));
        }
        const QByteArray whole = m_folder.readFile("Unit.journal");
        ASSERT_TRUE(whole.endsWith("c\r\n\n" + JournalCommitLine)) << whole.toStdString();
        ASSERT_EQ(whole.count("\nB "), 2) << whole.toStdString();
        // Where the line after the export file's note begins.
        const qsizetype exportNoted = whole.indexOf('\n', whole.indexOf("\n0 ") + 1) + 1;
        ASSERT_GT(exportNoted, 0) << whole.toStdString();
        struct Case {
            std::string name;
            std::function<void(QByteArray&)> damage;
            // Where the damage begins; -1 for none.
            qsizetype at;
        };
        std::vector<Case> cases = {
            {"its first letter", [](QByteArray& text) { text[0] = 'x'; }, 0},
            {"a line of an unknown kind before its commit",
             [](QByteArray& text) { text.replace("\nB ", "\nb "); }, whole.indexOf("\nB ")},
            {"a record shorter than its count",
             [](QByteArray& text) { text.replace("a\r\nb\r\n", "a\r\nb\n"); },
             whole.indexOf("a\r\nb\r\n")},
            {"cut short in its unfinished tail",
             [](QByteArray& text) {
                 text.append(AppendRecord(0, 1, 2, "/nowhere", QByteArray(40, 'x')).header +
                             "part of a record");
             },
             -1},
        };
        // Every byte; with the work file there, which takes a roll-back each, the first and
        // the last of each line and its line end, enough to tell where the reading stopped.
        for (qsizetype at = 0; at < whole.size(); ++at) {
            const bool atALineEnd = whole[at] == '\n' ||
                                    (at + 1 < whole.size() && whole[at + 1] == '\n') || at == 0 ||
                                    whole[at - 1] == '\n';
            if (workFileStands && !atALineEnd)
                continue;
            const char byte = whole[at];
            for (const char damaged : {damagedByte(byte), '\n'}) {
                if (damaged != byte)
                    cases.push_back({"byte " + std::to_string(at) + " of \"" +
                                         whole.left(at + 1).right(24).toStdString() + "\" made " +
                                         std::to_string(int(damaged)),
                                     [at, damaged](QByteArray& text) { text[at] = damaged; }, at});
            }
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            forgetEarlierReplays();
            // The files as the crash left them; without the work file, a power cut took the
            // lines from them too.
            m_folder.writeFile("Data/Export.txt", workFileStands ? "old\r\na\r\nb\r\n" : "old\r\n");
            if (!workFileStands) {
                ASSERT_TRUE(QFile::resize(data("Created.txt"), 0));
            }
            QByteArray damaged = whole;
            c.damage(damaged);
            ASSERT_NO_FATAL_FAILURE(writeJournal(damaged));

            const JournalReplay replay = rollBackInterruptedAppends(journal());

            EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
            EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
            const QStringList asides = setAsideJournals();
            if (workFileStands) {
                // Rolled back as far as the journal could be read.
                EXPECT_EQ(m_folder.readFile("Data/Export.txt"),
                          c.at < 0 || c.at >= exportNoted ? "old\r\n" : "old\r\na\r\nb\r\n");
            } else if (c.at < 0) {
                EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\na\r\nb\r\n");
                EXPECT_EQ(m_folder.readFile("Data/Created.txt"), "c\r\n");
            } else {
                EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\n");
                EXPECT_EQ(m_folder.readFile("Data/Created.txt"), "");
            }
            if (c.at < 0) {
                EXPECT_TRUE(asides.isEmpty()) << asides.join(' ').toStdString();
                EXPECT_TRUE(replay.notice.isEmpty()) << replay.notice.toStdString();
                continue;
            }
            if (asides.size() != 1) {
                ADD_FAILURE() << "set aside: " << asides.join(' ').toStdString();
                continue;
            }
            EXPECT_EQ(m_folder.readFile(asides.first()), damaged);
            EXPECT_TRUE(replay.notice.contains(m_folder.filePath(asides.first())) &&
                        replay.notice.contains("the journal is damaged") &&
                        replay.notice.contains("add those it lacks by hand"))
                << replay.notice.toStdString();
            // A created file the roll-back found other than it was left is said on its own.
            EXPECT_TRUE(m_notes.contains(replay.notice)) << m_notes.join('\n').toStdString();
            if (!workFileStands) {
                EXPECT_EQ(m_notes, QStringList{replay.notice});
            }
        }
    }
}

// A save's file removed after its journal was kept (a payroll import took it), and the name
// made again by another user or by this one: a file system may give the new file the removed
// one's device and inode numbers, which the journal is rewritten here to name. Its owner, or
// the moment it was created, shows it is another file: the replay writes nothing into it, sets
// the journal aside with the lines and says so.
TEST_F(AppendReplayTest, AFileMadeUnderTheNumberOfARemovedOneIsNotWrittenTo) {
    for (const bool anotherUser : {true, false}) {
        SCOPED_TRACE(anotherUser ? "another user's file" : "the user's own, made later");
        forgetEarlierReplays();
        QFile::remove(data("Transactions.txt"));
        m_folder.writeFile("Data/Transactions.txt", "old\r\n");
        FileIdentity removed;
        {
            QFile file(data("Transactions.txt"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            ASSERT_TRUE(identityOf(file.handle(), removed));
        }
        crashAfter([&] {
            AppendTransaction unit(journal());
            QString failure;
            ::_exit(unit.append(data("Transactions.txt"), "mine\r\n", failure) && unit.sync(failure)
                        ? 0
                        : 1);
        });
        const QByteArray noted = numberedPath(data("Transactions.txt"));
        // Made again until its creation is a moment of its own, as a later file's is.
        FileIdentity made;
        ASSERT_TRUE(test::waitGenerously([&] {
            QFile::remove(data("Transactions.txt"));
            m_folder.writeFile("Data/Transactions.txt", "theirs\r\n");
            QFile file(data("Transactions.txt"));
            return file.open(QIODevice::ReadOnly) && identityOf(file.handle(), made) &&
                   (anotherUser || made.bornNs != removed.bornNs);
        }));
        if (!anotherUser && made.bornNs < 0)
            GTEST_SKIP() << "this file system keeps no file's creation time";
        if (anotherUser) {
            ASSERT_EQ(::chown(QFile::encodeName(data("Transactions.txt")).constData(),
                              test::OtherUser, test::OtherUser),
                      0);
        }
        QByteArray journalText = m_folder.readFile("Unit.journal");
        ASSERT_GE(journalText.count(noted), 1) << journalText.toStdString();
        journalText = withRecordsNaming(journalText, noted, numberedPath(data("Transactions.txt")));
        ASSERT_NO_FATAL_FAILURE(writeJournal(journalText));

        const JournalReplay replay = rollBackInterruptedAppends(journal());

        EXPECT_EQ(m_folder.readFile("Data/Transactions.txt"), "theirs\r\n");
        EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
        EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
        const QStringList asides = setAsideJournals();
        if (asides.size() != 1) {
            ADD_FAILURE() << "set aside: " << asides.join(' ').toStdString();
            continue;
        }
        EXPECT_TRUE(m_folder.readFile(asides.first()).contains("\nmine\r\n"));
        EXPECT_TRUE(replay.notice.contains(data("Transactions.txt") +
                                           ", which is another file under the number the "
                                           "journal noted"))
            << replay.notice.toStdString();
        EXPECT_EQ(m_notes, QStringList{replay.notice});
    }
}

// A save killed after its sync, whose journal then lost its end at any point before its commit
// line: its files hold what the save wrote, which a unit does only once its part is committed,
// so the clock may be cleared of it. The save is never rolled back: from the first note of a
// file that holds more than before the save, the journal is set aside with its notice, which
// calls it damaged; before it, what the journal still names is left alone. The lines the part
// holds for each file, as far as they were read, are given beside it in plain form, to be
// compared with the file.
TEST_F(AppendReplayTest, ACommittedJournalCutBeforeItsCommitLineIsNeverRolledBack) {
    m_folder.writeFile("Data/Export.txt", "old\r\n");
    QFile::remove(data("Created.txt"));
    crashAfter([&] {
        AppendTransaction unit(journal());
        QString failure;
        ::_exit(unit.append(data("Export.txt"), "a\r\nb\r\n", failure) &&
                        unit.append(data("Created.txt"), "c\r\n", failure) && unit.sync(failure)
                    ? 0
                    : 1);
    });
    const QByteArray whole = m_folder.readFile("Unit.journal");
    ASSERT_TRUE(whole.endsWith(JournalCommitLine)) << whole.toStdString();
    // Where the line after the export file's note ends.
    const qsizetype exportNoted = whole.indexOf('\n', whole.indexOf("\n0 ") + 1) + 1;
    ASSERT_GT(exportNoted, 0) << whole.toStdString();
    // Where the export file's lines end in the journal.
    const qsizetype exportLinesRead = whole.indexOf("a\r\nb\r\n\n") + 7;
    for (qsizetype at = 0; at <= whole.size() - JournalCommitLine.size(); ++at) {
        SCOPED_TRACE("cut at byte " + std::to_string(at) + " of " + std::to_string(whole.size()));
        forgetEarlierReplays();
        m_folder.writeFile("Data/Export.txt", "old\r\na\r\nb\r\n");
        m_folder.writeFile("Data/Created.txt", "c\r\n");
        ASSERT_NO_FATAL_FAILURE(writeJournal(whole.left(at)));

        const JournalReplay replay = rollBackInterruptedAppends(journal());

        EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\na\r\nb\r\n");
        EXPECT_EQ(m_folder.readFile("Data/Created.txt"), "c\r\n");
        EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
        EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
        if (at < exportNoted)
            continue;
        const QStringList asides = setAsideJournals();
        ASSERT_EQ(asides.size(), 1);
        EXPECT_EQ(m_folder.readFile(asides.first()), whole.left(at));
        EXPECT_TRUE(replay.notice.contains(m_folder.filePath(asides.first())) &&
                    replay.notice.contains("the journal is damaged"))
            << replay.notice.toStdString();
        const QString linesFile = m_folder.filePath(QFileInfo(asides.first()).completeBaseName() +
                                                    "-lines-for-Export.txt");
        EXPECT_EQ(QFile::exists(linesFile), at >= exportLinesRead);
        if (at < exportLinesRead)
            continue;
        EXPECT_EQ(m_folder.readFile(QFileInfo(linesFile).fileName()), "a\r\nb\r\n");
        EXPECT_TRUE(
            replay.notice.contains(linesFile + " holds the lines for " + data("Export.txt")) &&
            !replay.notice.contains("%2F"))
            << replay.notice.toStdString();
    }
}

// A journal the version before records were checked wrote, committed, of a save whose line a
// power cut took from the export file, damaged in one byte of the file's path: in its note or in
// its append's line. The damaged path names no file the save wrote, so it is never waited for:
// the journal is set aside with its notice, and the export file left as it is.
TEST_F(AppendReplayTest, ADamagedPathInAnEarlierVersionsJournalIsNeverWaitedFor) {
    m_folder.writeFile("Data/Export.txt", "old\r\n");
    const QByteArray numbered = numberedPath(data("Export.txt"));
    const QByteArray whole = "0 5 " + numbered + "\nB 5 " + numbered + " 3\nnew\nC\n";
    const QByteArray path = QFile::encodeName(data("Export.txt")).toPercentEncoding();
    for (const qsizetype line : {qsizetype(0), whole.indexOf("\nB ") + 1}) {
        const qsizetype pathAt = whole.indexOf(path, line);
        for (qsizetype at = pathAt; at < pathAt + path.size(); ++at) {
            SCOPED_TRACE("byte " + std::to_string(at) + " of the line at " + std::to_string(line));
            forgetEarlierReplays();
            m_folder.writeFile("Data/Export.txt", "old\r\n");
            QByteArray damaged = whole;
            damaged[at] = damagedByte(damaged[at]);
            ASSERT_NO_FATAL_FAILURE(writeJournal(damaged));

            const JournalReplay replay = rollBackInterruptedAppends(journal());

            EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
            EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
            EXPECT_EQ(setAsideJournals().size(), 1);
            EXPECT_TRUE(replay.notice.contains("the journal is damaged"))
                << replay.notice.toStdString();
            EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\n");
        }
    }
}

} // namespace
} // namespace kl::platform::journal
