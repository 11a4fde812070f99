#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/journal/append_transaction.h"
#include "support/temp_program_folder.h"

namespace kl::platform {

using journal::AppendJournal;
using journal::AppendTransaction;
using journal::filesInFolders;

// The permission bits of `path` itself, a link's own when it is one.
inline mode_t modeOf(const QString& path) {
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

// A program folder of its own, and the save journal that appends to its "Data" folder.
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

} // namespace kl::platform
