#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>

#include "export/clocking_save.h"
#include "export_fixture.h"

namespace {

// The exit code of a child that could not get a mount namespace of its own.
constexpr int NoMountNamespace = 77;

class FullDiskTest : public kl::test::ExportFixture {
protected:
    // Runs `body` in a child process with a mount namespace of its own, where a tmpfs of
    // `size` is mounted on `mountPoint`; the mount ends with the child, whatever happens.
    // The child's failed expectations fail the test through its exit code.
    template <typename Body>
    void inOwnTmpfs(const QString& mountPoint, const char* size, Body body) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        QDir().mkpath(mountPoint);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << std::strerror(errno);
        if (child == 0) {
            const QByteArray options = QByteArray("size=") + size;
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                std::fprintf(stderr, "no mount namespace: %s\n", std::strerror(errno));
                ::_exit(NoMountNamespace);
            }
            if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0,
                        options.constData()) != 0) {
                std::fprintf(stderr, "cannot mount a tmpfs: %s\n", std::strerror(errno));
                ::_exit(1);
            }
            body();
            std::fflush(stdout);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) == NoMountNamespace)
            GTEST_SKIP() << "no mount namespace could be made";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
    }
};

QByteArray clockings(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "0001.0002,I," + QByteArray::number(1000 + i) + ",05/03/2024,08:30:00,,,,,,\r\n";
    return text;
}

// Slot 1 lives on a filesystem with one free page, less than the clockings need: the write
// there stops in the middle of a line. Nothing of the save may stay anywhere, however often
// it is retried, and once space returns one more save puts every clocking in every file once.
TEST_F(FullDiskTest, ANearlyFullDiskLeavesNoCutLineAndNoSecondCopy) {
    const QString full = folder.filePath("full");
    inOwnTmpfs(full, "32k", [&] {
        useQueue("PeopleSoft");
        useSlot(0, "TXT");
        useSlot(1, "CSV", full);
        folder.writeFile("data/Transactions.txt", "earlier\r\n");
        folder.writeFile("full/Transactions.csv", "earlier\r\n");
        // Seven of the eight pages taken; the clockings need two.
        folder.writeFile("full/filler", QByteArray(7 * 4096 - 4096 / 2, 'x'));
        const QByteArray text = clockings(120);
        ASSERT_GT(text.size(), 4096);

        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto saved = kl::exporting::saveClockings(app, QString::fromLatin1(text));
            EXPECT_FALSE(saved.exported);
            EXPECT_EQ(dataFile("Transactions.txt"), "earlier\r\n");
            EXPECT_EQ(folder.readFile("full/Transactions.csv"), "earlier\r\n");
            EXPECT_FALSE(QFile::exists(folder.filePath("DB_Transactions.txt")));
            EXPECT_FALSE(
                QFile::exists(folder.filePath("Archive/Primary/Transactions_20240131.txt")));
            EXPECT_FALSE(QFile::exists(folder.filePath("SaveInProgress.journal")));
        }
        EXPECT_TRUE(logged("Error 75 in basThisApp:blnWritePacketToEmpRecsFile()"));

        QFile::remove(folder.filePath("full/filler"));
        const auto saved = kl::exporting::saveClockings(app, QString::fromLatin1(text));
        EXPECT_TRUE(saved.exported);
        EXPECT_TRUE(saved.archived);
        EXPECT_EQ(dataFile("Transactions.txt"), "earlier\r\n" + text);
        EXPECT_EQ(folder.readFile("full/Transactions.csv"), "earlier\r\n" + text);
        EXPECT_EQ(folder.readFile("DB_Transactions.txt"),
                  QByteArray(text).replace("0001.0002", "Front Door"));
        EXPECT_EQ(folder.readFile("Archive/Primary/Transactions_20240131.txt"), text);
    });
}

} // namespace
