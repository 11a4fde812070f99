// The program's files are the user's own: what it makes is private, and what another user could
// have put or changed in a file's place is refused or named.
#include <gtest/gtest.h>

#include <functional>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/atomic_file.h"
#include "platform/journal/append_transaction.h"
#include "platform/own_file.h"
#include "platform/private_folder.h"
#include "platform/text_lines.h"
#include "private_files_fixture.h"
#include "support/planted_files.h"

namespace kl::platform {
namespace {

using journal::AppendTransaction;
using journal::rollBackInterruptedAppends;
using test::OtherUser;

// Only a journal the program itself could have written is replayed: one of another user, one
// of a wider mode, or a link is reported and left alone, and the file it names is kept, as is
// the journal, which later saves wait for.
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

        // A later save waits for a journal left alone rather than remove it unread.
        {
            AppendTransaction unit(journal());
            QString failure;
            EXPECT_EQ(unit.append(m_folder.filePath("Data/Later.txt"), "later\r\n", failure) &&
                          unit.sync(failure) && unit.finish(failure),
                      c.replayed)
                << failure.toStdString();
        }
        EXPECT_EQ(QFileInfo(m_folder.filePath("SaveInProgress.journal")).exists() ||
                      QFileInfo(m_folder.filePath("SaveInProgress.journal")).isSymLink(),
                  !c.replayed);
        QFile::remove(m_folder.filePath("Data/Later.txt"));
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

// A file that others could change is not written back as such. In the program folder, the
// user's alone, a file the program replaces is left private whatever mode it was found with (a
// copy restored from a backup, one an older version wrote); in a folder the user chose, it keeps
// what it had but others' write permission. A file the program adds to keeps the mode it was
// found with anywhere (the site may have shared it), but for one only the program reads (a
// pending record), which is made private in the program folder.
TEST_F(PrivateFilesTest, AReplacedFileIsPrivateInTheProgramFolderAndAnAppendedOneKeepsItsMode) {
    QTemporaryDir chosen;
    const struct {
        const char* name;
        QString folder;
        mode_t found;
        mode_t replaced;
        mode_t appended;
        mode_t appendedPrivate;
    } cases[] = {
        {"program folder, 0644", m_folder.path(), 0644, 0600, 0644, 0600},
        {"program folder, 0640", m_folder.path(), 0640, 0600, 0640, 0600},
        {"program folder, 0666", m_folder.path(), 0666, 0600, 0666, 0600},
        {"chosen folder, 0644", chosen.path(), 0644, 0644, 0644, 0644},
        {"chosen folder, 0666", chosen.path(), 0666, 0644, 0666, 0666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString replaced = c.folder + "/UploadsGiven.txt";
        const QString appended = c.folder + "/Transactions.txt";
        const QString appendedPrivate = c.folder + "/PendingClockings_1-1.txt";
        for (const QString& path : {replaced, appended, appendedPrivate}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.found), 0);
        }
        QString failure;
        ASSERT_TRUE(replaceFileAtomically(replaced, "new\r\n", 0644, failure))
            << failure.toStdString();
        QFile file;
        ASSERT_TRUE(openOwnFileToAppend(file, appended, 0644, failure)) << failure.toStdString();
        file.close();
        ASSERT_TRUE(openOwnFileToAppend(file, appendedPrivate, PrivateFileMode, failure))
            << failure.toStdString();
        file.close();
        EXPECT_EQ(modeOf(replaced), c.replaced);
        EXPECT_EQ(modeOf(appended), c.appended);
        EXPECT_EQ(modeOf(appendedPrivate), c.appendedPrivate);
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
