#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/append_transaction.h"
#include "platform/atomic_file.h"
#include "platform/own_file.h"
#include "platform/private_folder.h"
#include "support/temp_program_folder.h"

namespace kl::platform {
namespace {

// Tests run as root: another user is shown by a file given to uid 65534.
constexpr uid_t OtherUser = 65534;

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

TEST_F(PrivateFilesTest, NothingMadeUnderTheProgramsUmaskIsWritableByOthers) {
    const ScopedUmask groupWrites(002);
    keepOthersFromWriting();
    const QString exportFile = m_folder.filePath("Transactions.txt");
    QString failure;
    bool created = false;
    const int fd = openOwnFileToAppend(exportFile, 0666, created, failure);
    ASSERT_GE(fd, 0) << failure.toStdString();
    ::close(fd);
    ASSERT_TRUE(QDir().mkpath(m_folder.filePath("Archive/Primary")));
    EXPECT_EQ(modeOf(exportFile), 0644u);
    EXPECT_EQ(modeOf(m_folder.filePath("Archive/Primary")), 0755u);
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

TEST_F(PrivateFilesTest, AProgramFolderOthersCanWriteIsRepairedAndAnotherUsersRefused) {
    const QByteArray folder = QFile::encodeName(m_folder.path());
    ASSERT_EQ(::chmod(folder.constData(), 0775), 0);
    const ProgramFolderCheck repaired = checkProgramFolder(m_folder.path());
    EXPECT_EQ(repaired.outcome, ProgramFolderCheck::Repaired);
    EXPECT_TRUE(repaired.text.contains("0775") && repaired.text.contains("0755"))
        << repaired.text.toStdString();
    EXPECT_EQ(modeOf(m_folder.path()), 0755u);
    EXPECT_EQ(checkProgramFolder(m_folder.path()).outcome, ProgramFolderCheck::Private);

    ASSERT_EQ(::chown(folder.constData(), OtherUser, OtherUser), 0);
    const ProgramFolderCheck refused = checkProgramFolder(m_folder.path());
    ASSERT_EQ(::chown(folder.constData(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ(refused.outcome, ProgramFolderCheck::Refused);
    EXPECT_TRUE(refused.text.contains("another user")) << refused.text.toStdString();
}

} // namespace
} // namespace kl::platform
