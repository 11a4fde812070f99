// One story in one file: the program's files are the user's own. What it makes is private, and
// what another user could have put or changed is refused, named or repaired.
#include <gtest/gtest.h>

#include <functional>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/append_transaction.h"
#include "platform/atomic_file.h"
#include "platform/own_file.h"
#include "platform/private_folder.h"
#include "platform/text_lines.h"
#include "support/planted_files.h"
#include "support/temp_program_folder.h"

namespace kl::platform {
namespace {

using test::OtherUser;

mode_t modeOf(const QString& path) {
    struct stat state {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &state), 0) << path.toStdString();
    return state.st_mode & 07777;
}

// Sets the process umask for the object's lifetime.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

class PrivateFilesTest : public ::testing::Test {
protected:
    AppendJournal journal() {
        return {m_folder.filePath("SaveInProgress.journal"),
                filesInFolders({m_folder.filePath("Data")}), [this](const QString& note) {
                    m_notes << note;
                }};
    }

    // A save that created Transactions.txt and was killed before its appends were journalled:
    // its journal says to remove the file.
    void interruptedSaveThatCreatedTheExportFile() {
        QDir().mkpath(m_folder.filePath("Data"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AppendTransaction unit(journal());
            QString failure;
            unit.append(m_folder.filePath("Data/Transactions.txt"), "cleared clocking\r\n",
                        failure);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(QFile::exists(m_folder.filePath("SaveInProgress.journal")));
    }

    test::TempProgramFolder m_folder;
    QStringList m_notes;
};

// Only a journal the program itself could have written is replayed: one of another user, one
// of a wider mode, or a link is reported and left alone, and the file it names is kept.
TEST_F(PrivateFilesTest, OnlyTheUsersOwnPrivateJournalIsReplayed) {
    const struct {
        const char* name;
        std::function<void(const QString& journal)> change;
        bool replayed;
    } cases[] = {
        {"own, 0600", [](const QString&) {}, true},
        {"another uid",
         [](const QString& path) {
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), OtherUser, OtherUser), 0);
         },
         false},
        {"mode 0644",
         [](const QString& path) {
             ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
         },
         false},
        {"a link to a journal",
         [](const QString& path) {
             ASSERT_TRUE(QFile::rename(path, path + ".real"));
             ASSERT_TRUE(QFile::link(path + ".real", path));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_notes.clear();
        QFile::remove(m_folder.filePath("SaveInProgress.journal"));
        QFile::remove(m_folder.filePath("SaveInProgress.journal.real"));
        QFile::remove(m_folder.filePath("Data/Transactions.txt"));
        interruptedSaveThatCreatedTheExportFile();
        c.change(m_folder.filePath("SaveInProgress.journal"));

        rollBackInterruptedAppends(journal());

        EXPECT_EQ(QFile::exists(m_folder.filePath("Data/Transactions.txt")), !c.replayed);
        EXPECT_EQ(QFileInfo(m_folder.filePath("SaveInProgress.journal")).exists() ||
                      QFileInfo(m_folder.filePath("SaveInProgress.journal")).isSymLink(),
                  !c.replayed);
        EXPECT_EQ(m_notes.filter("not replayed").size(), c.replayed ? 0 : 1)
            << m_notes.join('\n').toStdString();
    }
}

// A second name for a file lets someone who can write in the folder point the program at
// another file of the user's, just as a symbolic link does.
TEST_F(PrivateFilesTest, TheOwnFileOpenerRefusesAHardLink) {
    m_folder.writeFile("Payroll.txt", "the user's own\r\n");
    ASSERT_EQ(::link(QFile::encodeName(m_folder.filePath("Payroll.txt")).constData(),
                     QFile::encodeName(m_folder.filePath("Audit.log")).constData()),
              0);
    QFile file;
    QString failure;
    EXPECT_FALSE(openOwnFileToAppend(file, m_folder.filePath("Audit.log"), 0600, failure));
    EXPECT_TRUE(failure.contains("hard link")) << failure.toStdString();
    EXPECT_EQ(m_folder.readFile("Payroll.txt"), "the user's own\r\n");
}

TEST_F(PrivateFilesTest, APrivateFolderIs0700WhateverTheUmaskAndSoAreTheFoldersItNeeded) {
    const ScopedUmask groupWrites(002);
    const QString top = m_folder.filePath("home/.local");
    ASSERT_TRUE(makePrivateFolder(top + "/share/kestrelink"));
    for (const QString& folder : {top, top + "/share", top + "/share/kestrelink"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
}

// What the program makes in its own folder is the user's alone; in a folder the user chose for
// other programs to read, it is readable by them but never writable by group or others.
TEST_F(PrivateFilesTest, NewFilesArePrivateInTheProgramFolderAndReadableElsewhere) {
    QTemporaryDir chosen;
    const struct {
        const char* name;
        QString folder;
        mode_t appended;
        mode_t replaced;
    } places[] = {
        {"program folder", m_folder.filePath("Data"), 0600, 0600},
        {"chosen folder", chosen.path(), 0644, 0644},
    };
    for (const mode_t umask : {mode_t(022), mode_t(002)}) {
        const ScopedUmask processUmask(umask);
        keepOthersFromWriting();
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(place.name) + " under umask 0" + std::to_string(umask));
            QDir().mkpath(place.folder);
            const QString exportFile = place.folder + "/Transactions.txt";
            const QString runFile = place.folder + "/ERROR.TXT";
            QFile::remove(exportFile);
            QFile::remove(runFile);
            QString failure;
            bool created = false;
            const int fd = openOwnFileToAppend(exportFile, 0666, created, failure);
            ASSERT_GE(fd, 0) << failure.toStdString();
            ::close(fd);
            ASSERT_TRUE(replaceFileAtomically(runFile, "Finished\r\n", 0644, failure))
                << failure.toStdString();
            EXPECT_EQ(modeOf(exportFile), place.appended);
            EXPECT_EQ(modeOf(runFile), place.replaced);
        }
    }
}

// A file that others could change is not written back as such.
TEST_F(PrivateFilesTest, AReplacedFileLosesGroupAndOtherWrite) {
    m_folder.writeFile("Regions.txt", "old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder.filePath("Regions.txt")).constData(), 0666), 0);
    QString failure;
    ASSERT_TRUE(replaceFileAtomically(m_folder.filePath("Regions.txt"), "new\r\n", 0644, failure))
        << failure.toStdString();
    EXPECT_EQ(modeOf(m_folder.filePath("Regions.txt")), 0644u);
}

// A program folder others could write, or settings and keys they could write, may hold what
// they put there: as an SSH server's strict modes, the start refuses them, naming each and
// the fix, and changes nothing, so the refusal stands until the user has checked and made
// them private. Another user's folder is refused outright.
TEST_F(PrivateFilesTest, SettingsOthersCouldWriteAreRefusedUntilTheUserMakesThemPrivate) {
    const QByteArray folder = QFile::encodeName(m_folder.path());
    const QStringList trusted = {"KVDClock.ini", "KVDClockKeys.ini"};
    m_folder.writeFile("KVDClock.ini", "[DATA]\r\n");
    m_folder.writeFile("KVDClockKeys.ini", "[Keys]\r\n");
    m_folder.writeFile("Logs/Audit.log", "line\r\n");
    const struct {
        const char* name;
        const char* entry;
        mode_t mode;
    } cases[] = {
        {"the program folder", "", 0775},
        {"the program folder, written by others", "", 0757},
        {"the settings", "KVDClock.ini", 0664},
        {"the keys", "KVDClockKeys.ini", 0606},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            QByteArray(c.entry).isEmpty() ? m_folder.path() : m_folder.filePath(c.entry);
        const mode_t before = modeOf(path);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder.filePath("Logs/Audit.log")).constData(), 0664),
                  0);

        const ProgramFolderCheck refused = checkProgramFolder(m_folder.path(), trusted);
        EXPECT_EQ(refused.outcome, ProgramFolderCheck::Untrusted);
        ASSERT_EQ(refused.untrusted.size(), 1) << refused.text.toStdString();
        EXPECT_TRUE(refused.text.contains(path + ":") &&
                    refused.text.contains(QString::number(c.mode, 8)) &&
                    refused.text.contains("chmod go-w '" + path + "'"))
            << refused.text.toStdString();
        EXPECT_EQ(modeOf(path), c.mode) << "the refusal stands until the user acts";
        EXPECT_EQ(modeOf(m_folder.filePath("Logs/Audit.log")), 0664u);
        EXPECT_EQ(checkProgramFolder(m_folder.path(), trusted).outcome,
                  ProgramFolderCheck::Untrusted);

        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), before), 0);
        EXPECT_EQ(checkProgramFolder(m_folder.path(), trusted).outcome,
                  ProgramFolderCheck::Repaired);
    }

    ASSERT_EQ(::chown(folder.constData(), OtherUser, OtherUser), 0);
    const ProgramFolderCheck refused = checkProgramFolder(m_folder.path(), trusted);
    ASSERT_EQ(::chown(folder.constData(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ(refused.outcome, ProgramFolderCheck::Refused);
    EXPECT_TRUE(refused.text.contains("another user")) << refused.text.toStdString();
}

// A folder above the program folder that lets another user rename what it holds could swap
// the program folder: it is named with the fix. Root's sticky /tmp and the user's own
// folders are safe; a link on the way is judged by the folders it lies in and leads to.
TEST_F(PrivateFilesTest, FoldersAboveThatLetOthersRenameTheProgramFolderAreNamed) {
    QTemporaryDir top;
    const QString parent = top.filePath("parent");
    const QString program = parent + "/kestrelink";
    ASSERT_TRUE(QDir().mkpath(program));
    const QByteArray encodedParent = QFile::encodeName(parent);
    // A group of another user's (nogroup, the primary group of nobody) holds someone else.
    const struct {
        const char* name;
        mode_t mode;
        uid_t owner;
        gid_t group;
        const char* named; // empty when safe
    } cases[] = {
        {"the user's private folder", 0755, ::geteuid(), ::getegid(), ""},
        {"writable by a group of others", 0775, ::geteuid(), OtherUser,
         "group or others can write in it (mode 0775)"},
        {"writable by all, sticky", 01777, ::geteuid(), ::getegid(), ""},
        {"writable by all, sticky, another user's", 01777, OtherUser, OtherUser,
         "belongs to another user"},
        {"another user's, private", 0755, OtherUser, OtherUser, "belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(encodedParent.constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(encodedParent.constData(), c.mode), 0);
        const QStringList named = foldersAboveUntrusted(program);
        if (QByteArray(c.named).isEmpty()) {
            EXPECT_TRUE(named.isEmpty()) << named.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(named.size(), 1) << named.join('\n').toStdString();
        EXPECT_TRUE(named.first().contains("Refused the folder " + parent + " above") &&
                    named.first().contains(c.named))
            << named.first().toStdString();
    }
    ASSERT_EQ(::chown(encodedParent.constData(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chmod(encodedParent.constData(), 0755), 0);

    // A link in a folder others may write can be swapped, wherever it leads.
    const QString open = top.filePath("open");
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ASSERT_TRUE(QFile::link(parent, open + "/link"));
    const QStringList named = foldersAboveUntrusted(open + "/link/kestrelink");
    ASSERT_EQ(named.size(), 1) << named.join('\n').toStdString();
    EXPECT_TRUE(named.first().contains(open + " above")) << named.first().toStdString();
    EXPECT_TRUE(foldersAboveUntrusted(m_folder.path()).isEmpty()) << "/tmp is safe";
}

// The folders an older version made above the program folder with a group-writable umask
// lose group's and others' write; a link or another user's folder is left alone.
TEST_F(PrivateFilesTest, FoldersMadeAboveLoseOthersWrite) {
    QTemporaryDir top;
    const QString ours = top.filePath("ours");
    const QString theirs = top.filePath("theirs");
    const QString link = top.filePath("link");
    for (const QString& folder : {ours, theirs}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), OtherUser, OtherUser), 0);
    ASSERT_TRUE(QFile::link(theirs, link));

    const QStringList repaired = keepOthersFromWritingFolders({ours, theirs, link});

    ASSERT_EQ(repaired.size(), 1) << repaired.join('\n').toStdString();
    EXPECT_TRUE(repaired.first().contains(ours)) << repaired.first().toStdString();
    EXPECT_EQ(modeOf(ours), 0755u);
    EXPECT_EQ(modeOf(theirs), 0775u);
}

// An older installation left the folders below the program folder open to the group too:
// everything of the user's in it is repaired, even below a top that was already private, and
// nothing outside it or of another user's is touched.
TEST_F(PrivateFilesTest, TheRepairReachesEveryFolderAndFileOfTheUsersInTheProgramFolder) {
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath("elsewhere.txt");
    QFile(outsideFile).open(QIODevice::WriteOnly);
    ASSERT_EQ(::chmod(QFile::encodeName(outsideFile).constData(), 0666), 0);
    const QStringList ours = {"Archive",
                              "Archive/Primary",
                              "Archive/Primary/Transactions_1.txt",
                              "Logs",
                              "Logs/General Logs",
                              "Reports",
                              "Transactions.txt"};
    for (const QString& entry : ours) {
        if (entry.endsWith(".txt"))
            m_folder.writeFile(entry, "line\r\n");
        else
            QDir().mkpath(m_folder.filePath(entry));
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder.filePath(entry)).constData(),
                          entry.endsWith(".txt") ? 0664 : 0775),
                  0);
    }
    m_folder.writeFile("Employee.txt", "another user's\r\n");
    const QByteArray theirs = QFile::encodeName(m_folder.filePath("Employee.txt"));
    ASSERT_EQ(::chmod(theirs.constData(), 0666), 0);
    ASSERT_EQ(::chown(theirs.constData(), OtherUser, OtherUser), 0);
    ASSERT_TRUE(QFile::link(outsideFile, m_folder.filePath("Archive/link.txt")));

    const ProgramFolderCheck repaired = checkProgramFolder(m_folder.path());

    EXPECT_EQ(repaired.outcome, ProgramFolderCheck::Repaired);
    EXPECT_TRUE(repaired.text.contains(QString::number(ours.size())))
        << repaired.text.toStdString();
    for (const QString& entry : ours)
        EXPECT_EQ(modeOf(m_folder.filePath(entry)) & 022, 0u) << entry.toStdString();
    EXPECT_EQ(modeOf(m_folder.filePath("Employee.txt")), 0666u);
    EXPECT_EQ(modeOf(outsideFile), 0666u);
    EXPECT_EQ(checkProgramFolder(m_folder.path()).outcome, ProgramFolderCheck::Private);
}

// The notice of a repair is handed over while the modes are still as they were: kept before
// the repair, it cannot be lost by a start ended during or after it.
TEST_F(PrivateFilesTest, TheRepairNoticeIsKeptBeforeAnyModeChanges) {
    QDir().mkpath(m_folder.filePath("Logs"));
    m_folder.writeFile("Logs/Audit.log", "line\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder.filePath("Logs")).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder.filePath("Logs/Audit.log")).constData(), 0664), 0);
    QTemporaryDir above;
    const QString made = above.filePath("share");
    ASSERT_TRUE(QDir().mkpath(made));
    ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0775), 0);

    QStringList kept;
    QList<mode_t> modesWhenKept;
    const auto keep = [&](const QString& notice) {
        kept << notice;
        modesWhenKept << modeOf(made) << modeOf(m_folder.filePath("Logs"))
                      << modeOf(m_folder.filePath("Logs/Audit.log"));
    };
    const QStringList closed = keepOthersFromWritingFolders({made}, keep);
    const ProgramFolderCheck check = checkProgramFolder(m_folder.path(), {}, keep);

    ASSERT_EQ(check.outcome, ProgramFolderCheck::Repaired);
    EXPECT_EQ(kept, closed + QStringList{check.text});
    EXPECT_EQ(modesWhenKept, QList<mode_t>({0775, 0775, 0664, 0755, 0775, 0664}));
    EXPECT_EQ(modeOf(m_folder.filePath("Logs")), 0755u);
    EXPECT_EQ(modeOf(m_folder.filePath("Logs/Audit.log")), 0644u);
    // Nothing to repair, nothing to keep.
    kept.clear();
    EXPECT_EQ(checkProgramFolder(m_folder.path(), {}, keep).outcome, ProgramFolderCheck::Private);
    EXPECT_TRUE(kept.isEmpty());
}

// What a start trusts must be the user's own: a file of another user, a link or a second name,
// a program folder that is a link or another user's is named; what is missing is no matter.
TEST_F(PrivateFilesTest, UntrustedEntriesNameWhatIsNotTheUsersOwn) {
    const QStringList patterns = {"KVDClock.ini", "Pending_*.txt", "Archive", "Archive/*"};
    const auto encoded = [this](const QString& entry) {
        return QFile::encodeName(m_folder.filePath(entry));
    };
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* named; // empty when nothing is refused
    } cases[] = {
        {"own files and folders",
         [&] {
             m_folder.writeFile("KVDClock.ini", "[DATA]\r\n");
             m_folder.writeFile("Archive/Primary/Transactions_1.txt", "x");
         },
         ""},
        {"settings of another uid",
         [&] {
             m_folder.writeFile("KVDClock.ini", "[DATA]\r\n");
             ASSERT_EQ(::chown(encoded("KVDClock.ini").constData(), OtherUser, OtherUser), 0);
         },
         "KVDClock.ini: it belongs to another user"},
        {"settings through a link",
         [&] {
             m_folder.writeFile("Mine.ini", "[DATA]\r\n");
             ASSERT_TRUE(
                 QFile::link(m_folder.filePath("Mine.ini"), m_folder.filePath("KVDClock.ini")));
         },
         "KVDClock.ini: it is a symbolic link"},
        {"a record with a second name",
         [&] {
             m_folder.writeFile("Mine.txt", "x");
             ASSERT_EQ(
                 ::link(encoded("Mine.txt").constData(), encoded("PENDING_1-1.TXT").constData()),
                 0);
         },
         "PENDING_1-1.TXT: it has another name"},
        {"an archive folder that is a link",
         [&] {
             QDir().mkpath(m_folder.filePath("Archive"));
             QDir().mkpath(m_folder.filePath("Theirs"));
             ASSERT_TRUE(
                 QFile::link(m_folder.filePath("Theirs"), m_folder.filePath("Archive/Primary")));
         },
         "Archive/Primary: it is a symbolic link"},
        {"an archive folder of another uid",
         [&] {
             QDir().mkpath(m_folder.filePath("Archive"));
             ASSERT_EQ(::chown(encoded("Archive").constData(), OtherUser, OtherUser), 0);
         },
         "Archive: the folder belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* entry : {"KVDClock.ini", "Mine.ini", "Mine.txt", "PENDING_1-1.TXT"})
            QFile::remove(m_folder.filePath(entry));
        QDir(m_folder.filePath("Archive")).removeRecursively();
        QDir(m_folder.filePath("Theirs")).removeRecursively();
        c.plant();
        const QStringList untrusted = untrustedEntries(m_folder.path(), patterns);
        if (QByteArray(c.named).isEmpty()) {
            EXPECT_TRUE(untrusted.isEmpty()) << untrusted.join('\n').toStdString();
        } else {
            ASSERT_EQ(untrusted.size(), 1) << untrusted.join('\n').toStdString();
            EXPECT_TRUE(untrusted.first().contains(m_folder.path() + "/" + c.named))
                << untrusted.first().toStdString();
        }
    }
}

// A file others put in a folder of ours is read only where it lies: a link, which could lead
// to any file of this user's, and a pipe, which would hold the reader up, are refused; a plain
// file of another user is read and its owner told.
TEST_F(PrivateFilesTest, APlainFileIsReadWithItsOwnerAndALinkOrPipeIsRefused) {
    m_folder.writeFile("Private.csv", "secret\r\n");
    m_folder.writeFile("Theirs.txt", "theirs\r\n");
    ASSERT_EQ(::chown(QFile::encodeName(m_folder.filePath("Theirs.txt")).constData(), OtherUser,
                      OtherUser),
              0);
    ASSERT_TRUE(QFile::link(m_folder.filePath("Private.csv"), m_folder.filePath("Link.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_folder.filePath("Pipe.txt")).constData(), 0600), 0);

    QStringList lines;
    QString failure;
    uid_t owner = 0;
    ASSERT_EQ(readPlainLatin1Lines(m_folder.filePath("Theirs.txt"), lines, failure, owner),
              TextReadStatus::Read);
    EXPECT_EQ(lines, QStringList{"theirs"});
    EXPECT_EQ(owner, OtherUser);
    for (const auto& [name, why] :
         {std::pair{"Link.txt", "symbolic link"}, std::pair{"Pipe.txt", "not a plain file"}}) {
        EXPECT_EQ(readPlainLatin1Lines(m_folder.filePath(name), lines, failure, owner),
                  TextReadStatus::Unreadable)
            << name;
        EXPECT_TRUE(failure.contains(m_folder.filePath(name)) && failure.contains(why))
            << failure.toStdString();
        EXPECT_TRUE(lines.isEmpty());
    }
    EXPECT_EQ(readPlainLatin1Lines(m_folder.filePath("Gone.txt"), lines, failure, owner),
              TextReadStatus::Missing);
}

// Every reader of the program's own files refuses what another user may have put in a file's
// place, at once and with its name, and shows nothing of a file a link leads to.
TEST_F(PrivateFilesTest, TheOwnFileReaderRefusesALinkAnotherUsersFileAPipeAndAFolder) {
    const QString path = m_folder.filePath("Data/employee_mapping.txt");
    for (const test::PlantedCase& c : test::PlantedCases) {
        SCOPED_TRACE(c.name);
        test::plant(c.kind, path, m_folder.filePath("Private.csv"), "1001,P1,SYD\r\n");
        QStringList lines;
        QString failure;
        TextReadStatus status = TextReadStatus::Read;
        test::readsPromptly(path, [&] { status = readLatin1Lines(path, lines, failure); });
        EXPECT_EQ(status, TextReadStatus::Unreadable);
        EXPECT_TRUE(lines.isEmpty());
        EXPECT_TRUE(failure.startsWith("Refused " + path + ": ")) << failure.toStdString();
        EXPECT_FALSE(failure.contains(test::PrivateText));
    }
}

// A queue file is taken only when it is the program's own: a link, another user's file, a
// pipe or a folder stays where it is, named, and what a link leads to is never moved.
TEST_F(PrivateFilesTest, AQueueFileIsClaimedOnlyWhenItIsTheUsersOwn) {
    const QString queue = m_folder.filePath("API_Transactions.txt");
    const QString work = m_folder.filePath("API_Transactions_WIP.txt");
    for (const test::PlantedCase& c : test::PlantedCases) {
        SCOPED_TRACE(c.name);
        test::plant(c.kind, queue, m_folder.filePath("Private.csv"), "planted clocking line\r\n");
        QString failure;
        FileClaim claim = FileClaim::Claimed;
        test::readsPromptly(queue, [&] { claim = claimOwnFile(queue, work, failure); });
        EXPECT_EQ(claim, FileClaim::Refused);
        EXPECT_TRUE(failure.startsWith("Refused " + queue + ": ")) << failure.toStdString();
        EXPECT_FALSE(QFileInfo::exists(work));
        EXPECT_TRUE(QFileInfo(queue).isSymLink() || QFileInfo::exists(queue));
    }
    ASSERT_TRUE(QDir(queue).removeRecursively());
    QString failure;
    EXPECT_EQ(claimOwnFile(queue, work, failure), FileClaim::Missing);
    m_folder.writeFile("API_Transactions.txt", "own clocking line\r\n");
    {
        QFile held(queue);
        ASSERT_TRUE(held.open(QIODevice::ReadWrite));
        ASSERT_EQ(::flock(held.handle(), LOCK_EX), 0);
        EXPECT_EQ(claimOwnFile(queue, work, failure), FileClaim::InUse);
    }
    EXPECT_EQ(claimOwnFile(queue, work, failure), FileClaim::Claimed) << failure.toStdString();
    EXPECT_EQ(m_folder.readFile("API_Transactions_WIP.txt"), "own clocking line\r\n");
}

} // namespace
} // namespace kl::platform
