// A payroll file another program holds locked while a download saves (a payroll import reading
// it): the program run as a calling program runs it against the legacy clock simulator, this test
// holding the lock. A lock that goes within a second is waited for; one held for the whole run
// sends the lines to a numbered alternate, said with both files and the lock where the calling
// program reads (standard error, the run log, the audit log) and by the exit code; with Lockout
// on, the failure names the file and the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "comms/command_line_exit.h"
#include "faulty_disk_site.h"

namespace kl::test {
namespace {

enum class LockKind { Flock, Posix, OpenFileDescription };

// A write lock on the whole file at `path`, taken through an open of this process's own.
class FileLock {
public:
    FileLock(const QString& path, LockKind kind)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        m_held = m_fd >= 0 && (kind == LockKind::Flock   ? ::flock(m_fd, LOCK_EX) == 0
                               : kind == LockKind::Posix ? ::fcntl(m_fd, F_SETLK, &whole) == 0
                                                         : ::fcntl(m_fd, F_OFD_SETLK, &whole) == 0);
    }
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_held; }
    // Closing the only open of the file drops every kind of lock.
    void release() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_held = false;
};

// Releases `lock` one second after another process first opens the file at `path` (the
// program's look whether it is in use), or when the test ends the watch.
class ReleaseAfterFirstLook {
public:
    ReleaseAfterFirstLook(const QString& path, FileLock& lock)
        : m_watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (m_watch >= 0)
            ::inotify_add_watch(m_watch, QFile::encodeName(path).constData(), IN_OPEN);
        m_thread = std::thread([this, &lock] {
            pollfd ready{m_watch, POLLIN, 0};
            while (!m_ending && ::poll(&ready, 1, 50) == 0) {
            }
            if (!m_ending)
                std::this_thread::sleep_for(std::chrono::seconds(1));
            lock.release();
        });
    }
    ~ReleaseAfterFirstLook() {
        m_ending = true;
        m_thread.join();
        if (m_watch >= 0)
            ::close(m_watch);
    }
    ReleaseAfterFirstLook(const ReleaseAfterFirstLook&) = delete;
    ReleaseAfterFirstLook& operator=(const ReleaseAfterFirstLook&) = delete;

private:
    int m_watch;
    std::atomic<bool> m_ending{false};
    std::thread m_thread;
};

class HeldPayrollFileTest : public FaultyDiskSite {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(clockHoldsTwoClockings()); }

    // The legacy clock, the only one, holding two clockings fit for the payroll, on a site
    // begun anew: none of the files earlier runs wrote.
    void clockHoldsTwoClockings() {
        sim.stop();
        for (const QString name : {"Archive", "Logs"})
            QDir(folder.filePath(name)).removeRecursively();
        QDir programFolder(folder.path());
        for (const QString& name :
             programFolder.entryList({"PendingClockings_*", "SaveInProgress.journal"}))
            programFolder.remove(name);
        QDir dataFolder(folder.filePath("Data"));
        for (const QString& name : dataFolder.entryList({"*Transactions*", "*.TXT"}))
            dataFolder.remove(name);
        const QJsonObject scenario{
            {"site", "0001"},
            {"clock", "0001"},
            {"clockings", QJsonArray{"0001.0001,I,2000,02/03/2026,08:00:00,,,,,,",
                                     "0001.0001,I,2001,02/03/2026,08:01:00,,,,,,"}}};
        ASSERT_TRUE(sim.start(QJsonDocument(scenario).toJson())) << sim.errorText().toStdString();
        site.clocks = {tcpClock("1", "Gate", sim.port())};
        writeSite();
    }

    QString payrollFile() const { return folder.filePath("Data/Transactions.txt"); }
    // Standard error, the run log and the audit log.
    QStringList saidPlaces() const {
        return {stderrText, QString::fromLatin1(data("ERROR.TXT")),
                QString::fromLatin1(auditLog())};
    }
};

const struct {
    LockKind kind;
    const char* name;
    // How the words name the lock.
    QString said;
} LockKinds[] = {
    {LockKind::Flock, "flock", "a flock lock of process " + QString::number(::getpid())},
    {LockKind::Posix, "POSIX lock",
     "a POSIX record lock of process " + QString::number(::getpid())},
    {LockKind::OpenFileDescription, "open file description lock", "an open file description lock"},
};

// Held for the whole run: the two fit clockings go to Transactions1.txt, the run ends with the
// code for clockings kept out of the payroll file, and every place names both files and the lock.
TEST_F(HeldPayrollFileTest, AFileHeldLockedForTheWholeRunIsSaidWithItsAlternate) {
    for (const auto& [kind, name, said] : LockKinds) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(clockHoldsTwoClockings());
        FileLock lock(payrollFile(), kind);
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(runProgram(), comms::CommandLineExit::ClockingsKeptAside)
            << stderrText.toStdString();
        lock.release();
        EXPECT_EQ(dataLines("Transactions.txt").size(), 0);
        EXPECT_EQ(dataLines("Transactions1.txt").size(), 2);
        const QString words =
            "Cannot open " + payrollFile() + ": another program holds it locked (" + said;
        const QString alternate =
            ". The lines went to " + folder.filePath("Data/Transactions1.txt");
        for (const QString& place : saidPlaces()) {
            EXPECT_EQ(place.count(words), 1) << place.toStdString();
            EXPECT_EQ(place.count(alternate), 1) << place.toStdString();
        }
    }
}

// A lock that goes a second after the program first looks at the file is waited for: every line
// in the payroll file, no alternate, a clean run.
TEST_F(HeldPayrollFileTest, AFileHeldForASecondIsWaitedFor) {
    for (const auto& [kind, name, said] : LockKinds) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(clockHoldsTwoClockings());
        FileLock lock(payrollFile(), kind);
        ASSERT_TRUE(lock.held());
        {
            const ReleaseAfterFirstLook release(payrollFile(), lock);
            EXPECT_EQ(runProgram(), comms::CommandLineExit::Done) << stderrText.toStdString();
        }
        EXPECT_EQ(dataLines("Transactions.txt").size(), 2);
        EXPECT_FALSE(QFile::exists(folder.filePath("Data/Transactions1.txt")));
    }
}

// With Lockout on, a file held for the whole run stops the save: the clock keeps its clockings,
// and the failure names the file and the lock where the calling program reads.
TEST_F(HeldPayrollFileTest, LockoutNamesTheFileAndItsLock) {
    site.moreData << "LockoutEnabled=True";
    writeSite();
    FileLock lock(payrollFile(), LockKind::Flock);
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(runProgram(), comms::CommandLineExit::CommandFailed) << stderrText.toStdString();
    lock.release();
    EXPECT_FALSE(QFile::exists(folder.filePath("Data/Transactions1.txt")));
    const QString words = "Cannot write " + payrollFile() +
                          ": another program holds it locked (a flock lock of process " +
                          QString::number(::getpid());
    for (const QString& place : saidPlaces()) {
        EXPECT_TRUE(place.contains(words)) << place.toStdString();
        EXPECT_TRUE(place.contains("Lockout is on")) << place.toStdString();
    }
}

} // namespace
} // namespace kl::test
