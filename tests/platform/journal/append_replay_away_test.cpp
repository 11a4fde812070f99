// A save's file that the replay at the next start cannot reach for now keeps the journal, which
// alone holds what the file lacks, and the first replay that reaches it completes it; only a
// file that is shown to be another one sets the journal aside.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <functional>

#include <QDir>
#include <QFile>

#include "append_journal_fixture.h"
#include "platform/journal/append_journal.h"
#include "support/immutable_file.h"
#include "support/own_tmpfs.h"

namespace kl::platform::journal {
namespace {

using AppendReplayAwayTest = AppendJournalFixture;
using test::setImmutable;

// How the replay finds the file while it is away.
enum class Finds { AFileToWait, ItsFile, AnotherFile };

// Runs `work` without root's override of file permissions, as a program not run as root meets
// them.
void withoutPermissionOverride(const std::function<void()>& work) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> held{};
    ASSERT_EQ(::syscall(SYS_capget, &header, held.data()), 0);
    auto lowered = held;
    lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    ASSERT_EQ(::syscall(SYS_capset, &header, lowered.data()), 0);
    work();
    ASSERT_EQ(::syscall(SYS_capset, &header, held.data()), 0);
}

bool remount(const QString& folder, unsigned long readOnly) {
    return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | readOnly,
                   nullptr) == 0;
}

bool bind(const QString& from, const QString& to) {
    return ::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr,
                   MS_BIND, nullptr) == 0;
}

// The journal's "<device> " before "<inode> <path>" of the file now at `path`, as its records
// name it, and the same with another device number.
std::pair<QByteArray, QByteArray> deviceNumbers(const QString& path) {
    struct stat state {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &state), 0);
    const QByteArray rest = ' ' + QByteArray::number(quint64(state.st_ino)) + ' ' +
                            QFile::encodeName(path).toPercentEncoding();
    return {QByteArray::number(quint64(state.st_dev)) + rest,
            QByteArray::number(quint64(state.st_dev) + 7) + rest};
}

// A save killed after its journal committed two lines, whose file lost them to a power cut;
// the file is then away at the next start in each way a site meets, or another file now. A
// file only away keeps the journal, saves into it wait (none makes a new file in its place),
// and the first replay that reaches it again completes it; a file back under another device
// number is completed at once; one gone for good keeps the journal run after run until a
// person lets it go; only another file sets it aside.
TEST_F(AppendReplayAwayTest, AFileOnlyAwayIsWaitedForAndAnotherFileSetsTheJournalAside) {
    const QString exportFile = data("Transactions.txt");
    const QString dataFolder = m_folder.filePath("Data");
    const QString keep = m_folder.filePath("Keep");
    const auto noop = [] {
        return true;
    };
    const struct {
        const char* name;
        std::function<bool()> takeAway;
        Finds finds;
        std::function<bool()> putBack;
        bool withoutOverride = false;
    } cases[] = {
        {"its folder read-only", [&] { return remount(dataFolder, MS_RDONLY); }, Finds::AFileToWait,
         [&] {
             return remount(dataFolder, 0);
         }},
        {"no permission",
         [&] { return QFile::setPermissions(exportFile, QFile::ReadOwner | QFile::ReadOther); },
         Finds::AFileToWait,
         [&] { return QFile::setPermissions(exportFile, QFile::ReadOwner | QFile::WriteOwner); },
         true},
        {"immutable", [&] { return setImmutable(exportFile, true); }, Finds::AFileToWait,
         [&] {
             return setImmutable(exportFile, false);
         }},
        {"its folder unmounted",
         [&] {
             return QDir().mkpath(keep) && bind(dataFolder, keep) &&
                    ::umount2(QFile::encodeName(dataFolder).constData(), 0) == 0;
         },
         Finds::AFileToWait,
         [&] {
             return bind(keep, dataFolder);
         }},
        {"renamed", [&] { return QFile::rename(exportFile, data("Imported.txt")); },
         Finds::AFileToWait,
         [&] {
             return QFile::rename(data("Imported.txt"), exportFile);
         }},
        {"gone for good", [&] { return QFile::remove(exportFile); }, Finds::AFileToWait, {}},
        {"back under another device number",
         [&] {
             const auto [noted, moved] = deviceNumbers(exportFile);
             const QByteArray journalText =
                 withRecordsNaming(m_folder.readFile("Unit.journal"), noted, moved);
             writeJournal(journalText);
             return journalText.contains(moved);
         },
         Finds::ItsFile, noop},
        {"replaced by another file",
         [&] {
             const QString other = data("Other.txt");
             m_folder.writeFile("Data/Other.txt", "old\r\n");
             return QFile::remove(exportFile) && QFile::rename(other, exportFile);
         },
         Finds::AnotherFile, noop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_folder.filePath("Unit.journal"));
        QFile::remove(m_folder.filePath("Unit.journal.kept"));
        forgetEarlierReplays();
        test::inOwnTmpfs(dataFolder, "1m", [&] {
            m_folder.writeFile("Data/Transactions.txt", "old\r\n");
            crashAfter([&] {
                AppendTransaction unit(journal());
                QString failure;
                ::_exit(unit.append(exportFile, "a\r\nb\r\n", failure) && unit.sync(failure) ? 0
                                                                                             : 1);
            });
            ASSERT_TRUE(QFile::resize(exportFile, 5));
            ASSERT_TRUE(c.takeAway());

            JournalReplay replay;
            // A run: the start's replay, then a save into the file.
            const auto runNow = [&] {
                replay = rollBackInterruptedAppends(journal());
                if (c.finds != Finds::AFileToWait)
                    return;
                const bool there = QFile::exists(exportFile);
                AppendTransaction waiting(journal());
                QString failure;
                EXPECT_FALSE(waiting.append(exportFile, "c\r\n", failure));
                EXPECT_TRUE(failure.contains(exportFile)) << failure.toStdString();
                EXPECT_EQ(QFile::exists(exportFile), there);
            };
            for (int run = 1; run <= (c.putBack ? 1 : 2); ++run) {
                SCOPED_TRACE(run);
                if (c.withoutOverride)
                    withoutPermissionOverride(runNow);
                else
                    runNow();
                if (c.finds != Finds::AFileToWait)
                    break;
                EXPECT_TRUE(replay.unsettled.contains(exportFile) &&
                            replay.unsettled.contains("2 lines of a save wait for it") &&
                            replay.unsettled.contains("mv \"" + m_folder.filePath("Unit.journal") +
                                                      "\" \""))
                    << replay.unsettled.toStdString();
                EXPECT_TRUE(replay.notice.isEmpty()) << replay.notice.toStdString();
                EXPECT_TRUE(QFile::exists(m_folder.filePath("Unit.journal")));
                EXPECT_TRUE(setAsideJournals().isEmpty());
            }
            if (c.finds == Finds::AFileToWait && !c.putBack) {
                // A person lets the journal go, as the words say.
                ASSERT_TRUE(QFile::rename(m_folder.filePath("Unit.journal"),
                                          m_folder.filePath("Unit.journal.kept")));
                EXPECT_FALSE(QFile::exists(exportFile));
                EXPECT_TRUE(m_folder.readFile("Unit.journal.kept").contains("\na\r\nb\r\n"));
                return;
            }
            if (c.finds == Finds::AFileToWait) {
                ASSERT_TRUE(c.putBack());
                replay = rollBackInterruptedAppends(journal());
            }
            EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
            EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
            if (c.finds == Finds::AnotherFile) {
                EXPECT_EQ(m_folder.readFile("Data/Transactions.txt"), "old\r\n");
                EXPECT_EQ(setAsideJournals().size(), 1);
                EXPECT_TRUE(replay.notice.contains("2 lines for " + exportFile +
                                                   ", which is no longer the file"))
                    << replay.notice.toStdString();
                return;
            }
            EXPECT_EQ(m_folder.readFile("Data/Transactions.txt"), "old\r\na\r\nb\r\n");
            EXPECT_TRUE(setAsideJournals().isEmpty());
            EXPECT_TRUE(replay.notice.isEmpty()) << replay.notice.toStdString();
        });
    }
}

// A save cut off before its journal committed it, which had written part of a line into its
// file: the start cuts the file back, and while its folder is read-only the journal stays
// (else the part would stay in the file for good), until a start can cut it.
TEST_F(AppendReplayAwayTest, AnUnfinishedSaveIsCutBackOnceItsFileCanBeWritten) {
    const QString dataFolder = m_folder.filePath("Data");
    test::inOwnTmpfs(dataFolder, "1m", [&] {
        m_folder.writeFile("Data/Transactions.txt", "old\r\n");
        QFile file(data("Transactions.txt"));
        FileIdentity identity;
        ASSERT_TRUE(file.open(QIODevice::Append) && identityOf(file.handle(), identity));
        file.write("0001.0001,I,10");
        file.close();
        writeJournal(journalLine(false, 5, identity, data("Transactions.txt")));
        ASSERT_TRUE(remount(dataFolder, MS_RDONLY));

        JournalReplay replay = rollBackInterruptedAppends(journal());

        EXPECT_TRUE(replay.unsettled.contains(data("Transactions.txt")))
            << replay.unsettled.toStdString();
        EXPECT_TRUE(QFile::exists(m_folder.filePath("Unit.journal")));
        ASSERT_TRUE(remount(dataFolder, 0));
        replay = rollBackInterruptedAppends(journal());
        EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
        EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
        EXPECT_EQ(m_folder.readFile("Data/Transactions.txt"), "old\r\n");
    });
}

// A save of two files, one renamed away by an import at the next start: the other is completed
// then and no longer waits with the journal, so that a payroll import taking it before the
// first file is back holds up nothing. The first file is completed once it is back.
TEST_F(AppendReplayAwayTest, AFileCompletedWhileAnotherIsAwayNoLongerWaitsWithIt) {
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
    ASSERT_TRUE(QFile::resize(data("Export.txt"), 5));
    ASSERT_TRUE(QFile::resize(data("Other.txt"), 7));
    ASSERT_TRUE(QFile::rename(data("Export.txt"), data("Imported.txt")));

    JournalReplay replay = rollBackInterruptedAppends(journal());

    EXPECT_TRUE(replay.unsettled.contains(data("Export.txt"))) << replay.unsettled.toStdString();
    EXPECT_EQ(m_folder.readFile("Data/Other.txt"), "other\r\nb\r\n");
    ASSERT_TRUE(QFile::remove(data("Other.txt")));
    ASSERT_TRUE(QFile::rename(data("Imported.txt"), data("Export.txt")));
    replay = rollBackInterruptedAppends(journal());
    EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
    EXPECT_TRUE(replay.notice.isEmpty()) << replay.notice.toStdString();
    EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\na\r\n");
    EXPECT_FALSE(QFile::exists(data("Other.txt")));
    EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
    EXPECT_TRUE(setAsideJournals().isEmpty());
}

// A unit that takes effect when its work file goes, killed after its sync with the work file
// still there, which is back under another device number at the next start (its folder
// mounted again): the work file still stands, so the unit is rolled back, and its lines come
// again from the work file alone.
TEST_F(AppendReplayAwayTest, AWorkFileBackUnderAnotherDeviceNumberStillHoldsItsUnitBack) {
    m_folder.writeFile("Data/Rejects.txt", "earlier\r\n");
    m_folder.writeFile("Work.txt", "refused line\r\n");
    crashAfter([&] {
        AppendTransaction unit(journal());
        QString failure;
        ::_exit(unit.settleWith(m_folder.filePath("Work.txt"), failure) &&
                        unit.append(data("Rejects.txt"), "refused line\r\n", failure) &&
                        unit.sync(failure)
                    ? 0
                    : 1);
    });
    const auto [noted, moved] = deviceNumbers(m_folder.filePath("Work.txt"));
    QByteArray journalText = m_folder.readFile("Unit.journal");
    ASSERT_EQ(journalText.count("S " + noted), 1) << journalText.toStdString();
    journalText = withRecordsNaming(journalText, "S " + noted, "S " + moved);
    ASSERT_NO_FATAL_FAILURE(writeJournal(journalText));

    rollBackInterruptedAppends(journal());

    EXPECT_EQ(m_folder.readFile("Data/Rejects.txt"), "earlier\r\n");
    EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
}

// A unit that appended to a payroll file and to an archive copy in the same folder, then undid a
// later append (which put a new journal in place of the first), killed before its end; at the
// next start both files are away, then the archive copy alone. The words each file gets are
// those of what the unit said it is, through the undo too, not of its folder: the payroll file's
// lines are given beside the journal, to be added to the payroll; the archive copy's are not, and
// its words ask for none. A lines file given by an earlier replay goes once its file is complete.
TEST_F(AppendReplayAwayTest, EachFilesWordsFollowWhatItIsThroughAnUndo) {
    m_folder.writeFile("Data/Pay.txt", "");
    m_folder.writeFile("Data/Copy.txt", "");
    crashAfter([&] {
        AppendTransaction unit(journal());
        QString failure;
        if (!unit.append(data("Pay.txt"), "p1\r\n", failure, FileRole::Payroll) ||
            !unit.append(data("Copy.txt"), "a1\r\n", failure, FileRole::Archive) ||
            !unit.sync(failure))
            ::_exit(1);
        const std::size_t mark = unit.mark();
        ::_exit(unit.append(data("Pay.txt"), "p2\r\n", failure, FileRole::Payroll) &&
                        unit.sync(failure) && unit.rollBack(mark)
                    ? 0
                    : 1);
    });
    for (const char* name : {"Pay.txt", "Copy.txt"})
        ASSERT_TRUE(QFile::rename(data(name), m_folder.filePath(name)));
    const QString linesFile = m_folder.filePath("Unit-lines-for-Pay.txt");

    // Both wait: the words say what to do with the lines of each.
    const JournalReplay bothAway = rollBackInterruptedAppends(journal());
    EXPECT_TRUE(
        bothAway.unsettled.contains(linesFile + " holds the lines for " + data("Pay.txt")) &&
        bothAway.unsettled.contains("add those it lacks by hand to the payroll") &&
        bothAway.unsettled.contains(data("Copy.txt") + " is an archive copy, not a "
                                                       "payroll file: add none of its lines"))
        << bothAway.unsettled.toStdString();
    EXPECT_EQ(m_folder.readFile("Unit-lines-for-Pay.txt"), "p1\r\n");

    ASSERT_TRUE(QFile::rename(m_folder.filePath("Pay.txt"), data("Pay.txt")));
    const JournalReplay archiveAway = rollBackInterruptedAppends(journal());
    EXPECT_TRUE(archiveAway.unsettled.contains("Copy.txt") &&
                archiveAway.unsettled.contains("The file is an archive copy, not a payroll file: "
                                               "add none of its lines"))
        << archiveAway.unsettled.toStdString();
    EXPECT_EQ(m_folder.readFile("Data/Pay.txt"), "p1\r\n");
    EXPECT_TRUE(QDir(m_folder.path()).entryList({"Unit-lines-for-*"}).isEmpty());
}

} // namespace
} // namespace kl::platform::journal
