#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/io/serial_channel.h"
#include "support/named_sleeper.h"
#include "support/planted_files.h"
#include "support/socat_pty_pair.h"

namespace kl::platform::io {
namespace {

// This process's name as /proc gives it, which a child forked from it shares.
QString processName() {
    QFile comm("/proc/self/comm");
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                          : QString();
}

// Whether another user with access to the device could open it: a child that opens it as
// nobody (or as the user the test runs as, where it cannot become nobody) says so.
bool anotherUserOpens(const QString& device) {
    const QByteArray path = QFile::encodeName(device);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        ::_exit(::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK) >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "the child could not be nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// While the port is open it is this program's alone, and it is free again once the holder
// closes it or ends, however it ends: no lock file is left behind to keep it.
TEST(SerialChannel, HoldsThePortAloneUntilItsHolderLetsGoOrEnds) {
    test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    const QString device = pair.secondPath();
    const QTemporaryDir locks;
    SerialChannel first;
    SerialChannel second;
    QString failure;
    ASSERT_TRUE(first.open(device, failure, locks.path())) << failure.toStdString();
    EXPECT_FALSE(second.open(device, failure, locks.path()));
    EXPECT_TRUE(failure.startsWith("the serial port " + device + " is in use by another program"))
        << failure.toStdString();
    first.close();
    ASSERT_TRUE(second.open(device, failure, locks.path())) << failure.toStdString();
    second.close();

    // Another program takes the port the same way and is killed while it holds it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray path = QFile::encodeName(device);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int descriptor = ::open(path.constData(), O_RDWR | O_NOCTTY);
        const bool held = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0;
        if (::write(ready[1], held ? "h" : "-", 1) != 1 || !held)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(holder, 0);
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(said, 'h');
    EXPECT_FALSE(second.open(device, failure, locks.path()));
    EXPECT_EQ(failure, "the serial port " + device + " is in use by another program: process " +
                           QString::number(holder) + " (" + processName() + ")");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(second.open(device, failure, locks.path())) << failure.toStdString();
}

// While the port is open no other user with access to the device opens it at all (the
// terminal's exclusive mode): a program that takes no lock would read the clock's replies.
TEST(SerialChannel, NoOtherUserOpensThePortWhileItIsHeld) {
    test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    const QString device = QFileInfo(pair.secondPath()).canonicalFilePath();
    ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0666), 0);
    ASSERT_TRUE(anotherUserOpens(device));
    const QTemporaryDir locks;
    SerialChannel held;
    QString failure;
    ASSERT_TRUE(held.open(device, failure, locks.path())) << failure.toStdString();
    EXPECT_FALSE(anotherUserOpens(device));
    held.close();
    EXPECT_TRUE(anotherUserOpens(device));
}

// Another program's lock file in the lock folder holds the port while its program lives, and
// the refusal names that program; a lock file whose program has ended holds nothing.
TEST(SerialChannel, AnotherProgramsLockFileHoldsThePortWhileItsProgramLives) {
    test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    const QTemporaryDir locks;
    const QString device = pair.secondPath();
    // Named after the device the link leads to, as a program opening that device names it.
    const QString lockFile =
        locks.filePath("LCK.." + QFileInfo(QFileInfo(device).canonicalFilePath()).fileName());
    const auto writeLock = [&](qint64 pid) {
        QFile file(lockFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("%1\n").arg(pid, 10).toLatin1());
    };

    QProcess holder;
    holder.start("sleep", {"600"});
    ASSERT_TRUE(holder.waitForStarted());
    writeLock(holder.processId());
    SerialChannel channel;
    QString failure;
    EXPECT_FALSE(channel.open(device, failure, locks.path()));
    EXPECT_EQ(failure, QString("the serial port %1 is in use by another program: process %2 "
                               "(sleep) through its lock file %3")
                           .arg(device)
                           .arg(holder.processId())
                           .arg(lockFile));
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(channel.open(device, failure, locks.path())) << failure.toStdString();
}

// The lock folder is open to every user. What one leaves in a port's lock file's place (a link,
// a pipe no one writes, a folder, a plain file naming a live process of root's), or root
// leaves there other than a plain file, holds nothing and holds the open up for no time: each
// is passed over and said. Root's plain file holds the port.
TEST(SerialChannel, ALockFileAnyoneCouldPlantHoldsNothingAndNothingUp) {
    test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    const QString device = pair.secondPath();
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(device).canonicalFilePath()).constData(), 0600),
              0);
    const QTemporaryDir locks;
    const QTemporaryDir elsewhere;
    const QString lockFile = locks.filePath("LCK.." + QFileInfo(device).fileName());
    const test::NamedSleeper holder("holder");
    ASSERT_TRUE(holder.ready());
    for (const test::PlantedCase& planted : test::PlantedCases) {
        for (const uid_t writer : {test::OtherUser, uid_t(0)}) {
            SCOPED_TRACE(std::string(planted.name) + (writer == 0 ? " of root's" : " planted"));
            test::plant(planted.kind, lockFile, elsewhere.filePath("private"),
                        QByteArray::number(holder.pid()) + "\n");
            ASSERT_EQ(::lchown(QFile::encodeName(lockFile).constData(), writer, writer), 0);
            const bool holds = planted.kind == test::Planted::OtherUsersFile && writer == 0;
            SerialChannel channel;
            QString failure;
            bool opened = false;
            test::readsPromptly(lockFile,
                                [&] { opened = channel.open(device, failure, locks.path()); });
            EXPECT_EQ(opened, !holds) << failure.toStdString();
            EXPECT_EQ(channel.passedOverLockFiles().size(), holds ? 0 : 1);
            for (const QString& said : channel.passedOverLockFiles())
                EXPECT_TRUE(said.startsWith("the lock file " + lockFile + " is passed over: "))
                    << said.toStdString();
        }
    }
}

// A lock file holds the port only when someone who could hold it wrote it (root, a user who may
// open the device, not merely the owner of the process it names) and it names a live process: a
// process id beyond the range of process ids, wrapped or not, names none. Any other is passed
// over and said.
TEST(SerialChannel, ALockFileHoldsThePortOnlyFromSomeoneWhoCouldHoldIt) {
    test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    const QString device = pair.secondPath();
    const QByteArray target = QFile::encodeName(QFileInfo(device).canonicalFilePath());
    const QTemporaryDir locks;
    const QString lockFile = locks.filePath("LCK.." + QFileInfo(device).fileName());
    const test::NamedSleeper rootsHolder("holder");
    const test::NamedSleeper othersHolder("holder", test::OtherUser);
    ASSERT_TRUE(rootsHolder.ready() && othersHolder.ready());
    const QByteArray rootsPid = QByteArray::number(rootsHolder.pid());
    const struct {
        const char* name;
        uid_t writer;
        QByteArray text;
        mode_t deviceMode;
        bool holds;
    } cases[] = {
        {"root's, naming a live process", 0, rootsPid, 0600, true},
        {"root's, still being written", 0, "", 0600, true},
        {"of a user who may not, naming a live process of their own", test::OtherUser,
         QByteArray::number(othersHolder.pid()), 0600, false},
        {"of a user who may open the device", test::OtherUser, rootsPid, 0666, true},
        {"of a user who may not, naming root's process", test::OtherUser, rootsPid, 0600, false},
        {"of a user who may not, naming init", test::OtherUser, "1", 0600, false},
        {"of a user who may not, no number", test::OtherUser, "minicom", 0600, false},
        {"root's, naming 2^32 - 1", 0, "4294967295", 0600, false},
        {"root's, naming 2^32 past a live process", 0,
         QByteArray::number((qint64(1) << 32) + rootsHolder.pid()), 0600, false},
        {"root's, naming the largest 64-bit number", 0, "9223372036854775807", 0600, false},
        {"root's, naming a number beyond 64 bits", 0, "99999999999999999999", 0600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(target.constData(), c.deviceMode), 0);
        QFile file(lockFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text + (c.text.isEmpty() ? "" : "\n"));
        file.close();
        ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), c.writer, c.writer), 0);
        SerialChannel channel;
        QString failure;
        EXPECT_EQ(channel.open(device, failure, locks.path()), !c.holds) << failure.toStdString();
        EXPECT_EQ(channel.passedOverLockFiles().size(), c.holds ? 0 : 1);
    }
}

} // namespace
} // namespace kl::platform::io
