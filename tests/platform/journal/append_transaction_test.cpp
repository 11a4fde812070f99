#include "platform/journal/append_transaction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "append_journal_fixture.h"
#include "platform/file_in_use.h"
#include "support/callgrind_counts.h"

namespace kl::platform::journal {
namespace {

using namespace Qt::StringLiterals;
using AppendTransactionTest = AppendJournalFixture;

// A crash while the journal took its next note leaves that note cut: the replay undoes the
// appends of the whole notes, before it, and passes over the cut one, whose file had not
// changed yet.
TEST_F(AppendTransactionTest, AJournalWithACutLastNoteIsReplayedFromItsWholeNotes) {
    m_folder.writeFile("Data/Export.txt", "kept\r\n");
    m_folder.writeFile("Data/Untouched.txt", "untouched\r\n");
    crashAfter([&] {
        AppendTransaction unit(journal());
        QString failure;
        unit.append(data("Export.txt"), "cut\r\n", failure);
        unit.append(data("Created.txt"), "cut\r\n", failure);
        ::_exit(0);
    });
    // The journal's version, the note of Export.txt and the one of Created.txt before it was
    // created.
    const QByteArray whole = m_folder.readFile("Unit.journal");
    ASSERT_EQ(whole.count('\n'), 3) << whole.toStdString();
    QFile journalFile(m_folder.filePath("Unit.journal"));
    ASSERT_TRUE(journalFile.open(QIODevice::Append));
    journalFile.write("0 11 " + QFile::encodeName(data("Untouched.txt")).toPercentEncoding());
    journalFile.close();

    rollBackInterruptedAppends(journal());

    EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "kept\r\n");
    EXPECT_FALSE(QFile::exists(data("Created.txt")));
    EXPECT_EQ(m_folder.readFile("Data/Untouched.txt"), "untouched\r\n");
    EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
    EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
}

// A journal naming files the writer does not use, or files no longer the ones it noted,
// changes nothing and says so, and the lines it committed for such a file stay in it, set
// aside; the writer's own file gets back the appends a power cut took.
TEST_F(AppendTransactionTest, AReplayChangesOnlyTheNotedFilesOfTheWriter) {
    m_folder.writeFile("Data/Export.txt", "kept\r\n");
    m_folder.writeFile("Elsewhere/Payroll.txt", "payroll\r\n");
    m_folder.writeFile("Data/Replaced.txt", "new file\r\n");
    crashAfter([&] {
        AppendTransaction unit(journal());
        QString failure;
        unit.append(data("Export.txt"), "cut\r\n", failure);
        unit.append(data("Replaced.txt"), "cut\r\n", failure);
        unit.sync(failure);
        ::_exit(0);
    });
    ASSERT_TRUE(QFile::resize(data("Export.txt"), 6));
    // Another file now stands under a noted name, and the journal names a file elsewhere.
    ASSERT_TRUE(QFile::rename(data("Replaced.txt"), m_folder.filePath("Replaced.old")));
    m_folder.writeFile("Data/Replaced.txt", "someone else's\r\n");
    struct stat payroll {};
    ASSERT_EQ(::stat(QFile::encodeName(m_folder.filePath("Elsewhere/Payroll.txt")), &payroll), 0);
    QFile planted(m_folder.filePath("Unit.journal"));
    ASSERT_TRUE(planted.open(QIODevice::Append));
    planted.write(journalLine(true, 0, {payroll.st_dev, payroll.st_ino, payroll.st_uid, -1},
                              m_folder.filePath("Elsewhere/Payroll.txt")));
    planted.close();

    rollBackInterruptedAppends(journal());

    EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "kept\r\ncut\r\n");
    EXPECT_EQ(m_folder.readFile("Data/Replaced.txt"), "someone else's\r\n");
    EXPECT_EQ(m_folder.readFile("Elsewhere/Payroll.txt"), "payroll\r\n");
    EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
    EXPECT_EQ(setAsideJournals().size(), 1);
    ASSERT_EQ(m_notes.size(), 2) << m_notes.join('\n').toStdString();
    EXPECT_TRUE(m_notes.filter("Payroll.txt").size() == 1 &&
                m_notes.filter("Replaced.txt").size() == 1);
}

// A unit settled by a work file takes effect at the moment the work file goes: a crash
// before that rolls the appends back, a crash after it keeps them.
TEST_F(AppendTransactionTest, AUnitSettledByAWorkFileTakesEffectWhenTheWorkFileGoes) {
    for (const bool workFileRemoved : {false, true}) {
        SCOPED_TRACE(workFileRemoved);
        m_folder.writeFile("Data/Rejects.txt", "earlier\r\n");
        m_folder.writeFile("Work.txt", "refused line\r\n");
        crashAfter([&] {
            AppendTransaction unit(journal());
            QString failure;
            if (unit.settleWith(m_folder.filePath("Work.txt"), failure) &&
                unit.append(data("Rejects.txt"), "refused line\r\n", failure) &&
                unit.sync(failure) && workFileRemoved)
                QFile::remove(m_folder.filePath("Work.txt"));
            ::_exit(0);
        });
        ASSERT_TRUE(QFile::exists(m_folder.filePath("Unit.journal")));

        rollBackInterruptedAppends(journal());

        EXPECT_EQ(m_folder.readFile("Data/Rejects.txt"),
                  workFileRemoved ? "earlier\r\nrefused line\r\n" : "earlier\r\n");
        EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
        EXPECT_TRUE(m_notes.isEmpty());
    }
}

// A save waiting on a peer's confirmation: a crash would keep it (no journal left to undo
// it), while a refusal still undoes it.
TEST_F(AppendTransactionTest, KeptOnCrashLeavesNoJournalYetRollsBack) {
    m_folder.writeFile("Data/Export.txt", "old\n");
    AppendTransaction unit(journal());
    QString failure;
    ASSERT_TRUE(unit.append(data("Export.txt"), "new\n", failure)) << failure.toStdString();
    ASSERT_TRUE(unit.sync(failure)) << failure.toStdString();
    EXPECT_TRUE(QFile::exists(m_folder.filePath("Unit.journal")));
    unit.keepOnCrash();
    EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
    rollBackInterruptedAppends(journal());
    EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\nnew\n");
    unit.rollBack();
    unit.finish();
    EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\n");
}

// A save killed at each point, or cut off by a power cut that lost what was not flushed (the
// files' appends, the created file's bytes, or part of a line): the replay leaves the unit's
// lines in the files once each, or, when it was killed before its sync, none of them.
TEST_F(AppendTransactionTest, AKillOrPowerCutAtAnyPointLeavesTheUnitWholeOrNotAtAll) {
    enum class End { Killed, SyncedAndKilled, LeftToFlushAndKilled, Finished };
    const struct {
        const char* name;
        End end;
        // The export file's size after the power cut; -1: no power cut.
        qint64 exportSizeLeft;
        bool kept;
    } cases[] = {
        {"killed before the sync", End::Killed, -1, false},
        {"killed after the sync", End::SyncedAndKilled, -1, true},
        {"power cut after the sync", End::SyncedAndKilled, 5, true},
        {"power cut in a line", End::SyncedAndKilled, 7, true},
        {"power cut with the flush left", End::LeftToFlushAndKilled, 5, true},
        {"killed after the finish", End::Finished, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        QFile::remove(data("Created.txt"));
        crashAfter([&] {
            AppendTransaction unit(journal());
            QString failure;
            if (!unit.append(data("Export.txt"), "a\r\n", failure) ||
                !unit.append(data("Created.txt"), "b\r\n", failure) ||
                !unit.append(data("Export.txt"), "c\r\n", failure))
                ::_exit(1);
            if (c.end != End::Killed && !unit.sync(failure))
                ::_exit(1);
            if (c.end == End::LeftToFlushAndKilled)
                unit.finishLeavingFlush();
            if (c.end == End::Finished)
                unit.finish();
            ::_exit(0);
        });
        if (c.exportSizeLeft >= 0) {
            ASSERT_TRUE(QFile::resize(data("Export.txt"), c.exportSizeLeft));
            ASSERT_TRUE(QFile::resize(data("Created.txt"), 0));
        }

        rollBackInterruptedAppends(journal());

        EXPECT_EQ(m_folder.readFile("Data/Export.txt"), c.kept ? "old\r\na\r\nc\r\n" : "old\r\n");
        EXPECT_EQ(QFile::exists(data("Created.txt")), c.kept);
        if (c.kept) {
            EXPECT_EQ(m_folder.readFile("Data/Created.txt"), "b\r\n");
        }
        EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
        EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
    }
}

// A crash while the journal was written leaves it cut anywhere, inside an append's bytes too,
// which may read like journal lines: the unit is rolled back unless its commit line is whole,
// and then kept.
TEST_F(AppendTransactionTest, AJournalCutAnywhereRollsTheUnitBackUnlessItsCommitIsWhole) {
    const QByteArray lookAlike = "a\nC\n0 0 0 0 x\n";
    m_folder.writeFile("Data/Export.txt", "old\r\n");
    crashAfter([&] {
        AppendTransaction unit(journal());
        QString failure;
        ::_exit(unit.append(data("Export.txt"), lookAlike, failure) &&
                        unit.append(data("Created.txt"), "b\r\n", failure) && unit.sync(failure)
                    ? 0
                    : 1);
    });
    const QByteArray whole = m_folder.readFile("Unit.journal");
    ASSERT_TRUE(whole.endsWith('\n' + JournalCommitLine)) << whole.toStdString();
    // Longest first: the whole journal finds the files as they were when it was written (the
    // created one empty, with its noted inode); a roll-back removes that file for good.
    for (qsizetype length = whole.size(); length >= 0; --length) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(QFile::resize(data("Export.txt"), 5));
        if (QFile::exists(data("Created.txt"))) {
            ASSERT_TRUE(QFile::resize(data("Created.txt"), 0));
        }
        m_folder.writeFile("Unit.journal", whole.left(length));
        ASSERT_TRUE(QFile::setPermissions(m_folder.filePath("Unit.journal"),
                                          QFile::ReadOwner | QFile::WriteOwner));

        rollBackInterruptedAppends(journal());

        const bool kept = length == whole.size();
        EXPECT_EQ(m_folder.readFile("Data/Export.txt"), kept ? "old\r\n" + lookAlike : "old\r\n");
        EXPECT_EQ(QFile::exists(data("Created.txt")), kept);
        EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
        EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
    }
}

// The journals earlier versions left, written here by each version's layout, without the check
// each record now carries. The one before this holds "<created> <size> <device> <inode> <path>
// <owner> <born>" as a file's note (a file about to be created "1 0 0 0 <path>" first), "S
// <device> <inode> <path>" as a file that settles the unit, "B <offset> <device> <inode> <path>
// <count>" before an append's bytes, "C" as the commit; an earlier one noted files without
// their owner and birth and held each append's bytes on its line in base64, "A <offset>
// <device> <inode> <path> <base64>". A committed unit is completed in the files a power cut
// left short of it; one without its commit is rolled back.
TEST_F(AppendTransactionTest, AJournalOfAnEarlierVersionIsCompletedOrRolledBack) {
    const auto encodedPath = [this](const char* name) {
        return QFile::encodeName(data(name)).toPercentEncoding();
    };
    const auto fileIdentity = [&](const char* name) {
        struct stat state {};
        EXPECT_EQ(::stat(QFile::encodeName(data(name)).constData(), &state), 0);
        return QByteArray::number(quint64(state.st_dev)) + ' ' +
               QByteArray::number(quint64(state.st_ino)) + ' ' + encodedPath(name);
    };
    const auto ownerAndBirth = [&](const char* name) {
        QFile file(data(name));
        FileIdentity identity;
        EXPECT_TRUE(file.open(QIODevice::ReadOnly) && identityOf(file.handle(), identity));
        return QByteArray::number(quint64(identity.owner)) + ' ' +
               (identity.bornNs < 0 ? QByteArray("-") : QByteArray::number(identity.bornNs));
    };
    // The version before this one, and the one before it.
    for (const bool countedBytes : {true, false}) {
        for (const bool committed : {true, false}) {
            SCOPED_TRACE(countedBytes ? "bytes after a line that counts them" : "bytes in base64");
            SCOPED_TRACE(committed ? "committed" : "without its commit");
            // The first append reached the export file in part, the created file nothing; the
            // work file that settles the unit is gone.
            m_folder.writeFile("Data/Export.txt", "old\r\na\r");
            m_folder.writeFile("Data/Created.txt", "");
            m_folder.writeFile("Data/Work.txt", "work\r\n");
            const QByteArray settler = "S " + fileIdentity("Work.txt") + '\n';
            ASSERT_TRUE(QFile::remove(data("Work.txt")));
            const auto note = [&](const char* created, const char* name) {
                return created + fileIdentity(name) +
                       (countedBytes ? ' ' + ownerAndBirth(name) : QByteArray()) + '\n';
            };
            const auto appended = [&](const char* offset, const char* name,
                                      const QByteArray& bytes) {
                return countedBytes ? "B " + QByteArray(offset) + ' ' + fileIdentity(name) + ' ' +
                                          QByteArray::number(bytes.size()) + '\n' + bytes + '\n'
                                    : "A " + QByteArray(offset) + ' ' + fileIdentity(name) + ' ' +
                                          bytes.toBase64() + '\n';
            };
            QByteArray journalText = countedBytes ? settler : QByteArray();
            journalText += note("0 5 ", "Export.txt") + "1 0 0 0 " + encodedPath("Created.txt") +
                           '\n' + note("1 0 ", "Created.txt");
            journalText += appended("5", "Export.txt", "a\r\n") +
                           appended("0", "Created.txt", "b\r\n") +
                           appended("8", "Export.txt", "c\r\n");
            if (committed)
                journalText += "C\n";
            ASSERT_NO_FATAL_FAILURE(writeJournal(journalText));

            rollBackInterruptedAppends(journal());

            EXPECT_EQ(m_folder.readFile("Data/Export.txt"),
                      committed ? "old\r\na\r\nc\r\n" : "old\r\n");
            EXPECT_EQ(QFile::exists(data("Created.txt")), committed);
            if (committed) {
                EXPECT_EQ(m_folder.readFile("Data/Created.txt"), "b\r\n");
            }
            EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
            EXPECT_TRUE(setAsideJournals().isEmpty());
            EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
        }
    }
}

// A unit of a megabyte or more goes the road of any other: a kill after its sync keeps it once,
// a crash before the commit (the journal without its commit line) takes it back whole.
TEST_F(AppendTransactionTest, ALargeUnitIsKeptByItsJournalAsAnyOther) {
    const QByteArray large = QByteArray(2 * 1024 * 1024, 'x') + "\r\n";
    for (const bool committed : {true, false}) {
        SCOPED_TRACE(committed ? "committed" : "crashed before the commit");
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        QFile::remove(data("Created.txt"));
        crashAfter([&] {
            AppendTransaction unit(journal());
            QString failure;
            ::_exit(unit.append(data("Export.txt"), large, failure) &&
                            unit.append(data("Created.txt"), "b\r\n", failure) &&
                            unit.append(data("Export.txt"), "c\r\n", failure) && unit.sync(failure)
                        ? 0
                        : 1);
        });
        const QString journalPath = m_folder.filePath("Unit.journal");
        const QByteArray journalBytes = m_folder.readFile("Unit.journal");
        ASSERT_TRUE(journalBytes.endsWith('\n' + JournalCommitLine));
        // A crash before the commit leaves the files as they were, the created one empty: a
        // unit writes to them only once its journal is committed.
        if (!committed) {
            ASSERT_TRUE(QFile::resize(journalPath, journalBytes.size() - JournalCommitLine.size()));
            ASSERT_TRUE(QFile::resize(data("Export.txt"), 5) &&
                        QFile::resize(data("Created.txt"), 0));
        }

        rollBackInterruptedAppends(journal());

        EXPECT_EQ(m_folder.readFile("Data/Export.txt"),
                  committed ? "old\r\n" + large + "c\r\n" : "old\r\n");
        EXPECT_EQ(QFile::exists(data("Created.txt")), committed);
        EXPECT_FALSE(QFile::exists(journalPath));
        EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
    }
}

// Units that leave the flush to a later one add to one journal and keep their files locked:
// the unit that finishes flushes them all and lets them go, and a crash before it keeps every
// one of them, even when a power cut lost their bytes.
TEST_F(AppendTransactionTest, UnitsLeavingTheFlushAreKeptByTheJournalUntilOneFinishes) {
    const auto twoUnitsLeavingTheFlush = [this] {
        QString failure;
        for (const char* line : {"a\r\n", "b\r\n"}) {
            AppendTransaction unit(journal());
            if (!unit.append(data("Export.txt"), line, failure) || !unit.sync(failure))
                return false;
            unit.finishLeavingFlush();
        }
        return true;
    };
    m_folder.writeFile("Data/Export.txt", "old\r\n");
    ASSERT_TRUE(twoUnitsLeavingTheFlush());
    EXPECT_TRUE(QFile::exists(m_folder.filePath("Unit.journal")));
    EXPECT_TRUE(isFileInUse(data("Export.txt")));
    AppendTransaction(journal()).finish();
    EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
    EXPECT_FALSE(isFileInUse(data("Export.txt")));
    EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\na\r\nb\r\n");

    m_folder.writeFile("Data/Export.txt", "old\r\n");
    crashAfter([&] { ::_exit(twoUnitsLeavingTheFlush() ? 0 : 1); });
    ASSERT_TRUE(QFile::resize(data("Export.txt"), 5));
    rollBackInterruptedAppends(journal());
    EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\na\r\nb\r\n");
    EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
    EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
}

// From its first append to its end the unit holds each file's lock, so a reader that takes the
// file away finds it in use; whichever way the unit ends, the lock goes with it.
TEST_F(AppendTransactionTest, HoldsTheLockOfEachFileItAppendsToUntilItEnds) {
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "finished" : "rolled back");
        m_folder.writeFile("Data/Queue.txt", "old\r\n");
        QString failure;
        {
            AppendTransaction unit(journal());
            ASSERT_TRUE(unit.append(data("Queue.txt"), "new\r\n", failure))
                << failure.toStdString();
            EXPECT_TRUE(isFileInUse(data("Queue.txt")));
            if (kept) {
                ASSERT_TRUE(unit.sync(failure)) << failure.toStdString();
                unit.finish();
            }
        }
        EXPECT_FALSE(isFileInUse(data("Queue.txt")));
    }
}

// A block of clockings of 2 KB.
const QByteArray SavedBlock = QByteArray("0001 2026-12-17 08:00 IN\r\n").repeated(80);

// A download's run of `saves` saves of a block each to `path`, each ended leaving the flush to
// the next, and the unit that flushes them all: what SavesLeavingTheFlushCostInProportion counts.
// Why a save failed; empty when none did.
[[gnu::noinline]] QString saveRunLeavingTheFlush(const AppendJournal& journal, const QString& path,
                                                 int saves) {
    QString failure;
    for (int save = 0; save < saves; ++save) {
        AppendTransaction unit(journal);
        if (!unit.append(path, SavedBlock, failure) || !unit.sync(failure))
            return failure;
        unit.finishLeavingFlush();
    }
    AppendTransaction(journal).finish(failure);
    return failure;
}

// Runs as many saves as KL_SAVES says: the run SavesLeavingTheFlushCostInProportion counts
// under callgrind. Left out of plain runs.
TEST_F(AppendTransactionTest, DISABLED_RunsSavesLeavingTheFlush) {
    const int saves = qEnvironmentVariableIntValue("KL_SAVES");
    m_folder.writeFile("Data/Export.txt", "");
    const QString failure = saveRunLeavingTheFlush(journal(), data("Export.txt"), saves);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(QFileInfo(data("Export.txt")).size(), qint64(saves) * SavedBlock.size());
}

// A save ended leaving the flush to a later one costs what its own bytes cost, whatever the
// saves before it left unflushed: 1,000 saves of 2 KB cost about four times the instructions of
// 250, not sixteen, as they would were each save to copy what the earlier ones appended.
// Instructions, as callgrind counts them, are the same on a busy machine as on an idle one; but
// glibc copies past a size with stores that pass the cache, which callgrind counts as a few
// instructions where it counts a byte an instruction below that size, so the larger run would
// look cheap: every copy is kept below that size.
TEST_F(AppendTransactionTest, SavesLeavingTheFlushCostInProportion) {
    const QByteArray tunables = qgetenv("GLIBC_TUNABLES");
    qputenv("GLIBC_TUNABLES", "glibc.cpu.x86_non_temporal_threshold=0x40000000");
    EXPECT_TRUE(test::instructionsGrowInProportion(
        u"kl::platform::journal::(anonymous namespace)::saveRunLeavingTheFlush(*"_s,
        u"AppendTransactionTest.DISABLED_RunsSavesLeavingTheFlush"_s, u"KL_SAVES"_s, 250));
    if (tunables.isNull())
        qunsetenv("GLIBC_TUNABLES");
    else
        qputenv("GLIBC_TUNABLES", tunables);
}

} // namespace
} // namespace kl::platform::journal
