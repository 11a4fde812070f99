#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include "app/copy_activation.h"
#include "app/single_instance.h"
#include "platform/event_pump.h"
#include "support/generous_wait.h"
#include "support/scoped_environment.h"
#include "support/temp_program_folder.h"

namespace {

// Every file of a folder with its size and modification time, to show that nothing changed.
QStringList folderSnapshot(const QString& path) {
    QStringList entries;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << info.filePath() + ' ' + QString::number(info.size()) + ' ' +
                       QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

// True when a file of that name is anywhere in the folder.
bool holdsFile(const QString& path, const QString& name) {
    return QDirIterator(path, {name}, QDir::Files, QDirIterator::Subdirectories).hasNext();
}

TEST(SingleInstance, SecondCopyExitsAtOnceAndLeavesTheFirstAndItsFilesAlone) {
    kl::test::TempProgramFolder folder;
    // The first copy, ended by a signal, leaves its socket in the runtime folder: the test's own.
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRELINK_HOME", folder.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(KESTRELINK_EXECUTABLE, {});
    ASSERT_TRUE(first.waitForStarted(kl::test::GenerousWaitMs));
    // The first copy has finished starting once it holds the lock and has saved its settings,
    // its keys and, last, the last-run file.
    ASSERT_TRUE(kl::test::waitGenerously([&] {
        return QFileInfo::exists(folder.filePath(".kestrelink.lock")) &&
               holdsFile(folder.path(), "KVDClock.ini") &&
               holdsFile(folder.path(), "KVDClockKeys.ini") &&
               holdsFile(folder.path(), "AAA_LastRun.TXT");
    }));
    const QStringList before = folderSnapshot(folder.path());

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(KESTRELINK_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(kl::test::GenerousWaitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(folderSnapshot(folder.path()), before);

    first.terminate();
    first.waitForFinished(kl::test::GenerousWaitMs);
}

// The lock is the system's and ends with the copy that held it: a lock file left behind is
// taken at once whatever process it names, even one that is alive (its number used again).
TEST(SingleInstance, ALockFileNoRunningCopyHoldsIsTakenWhateverProcessItNames) {
    kl::test::TempProgramFolder folder;
    folder.writeFile(".kestrelink.lock",
                     "1\nkestrelink\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    kl::app::SingleInstance copy(folder.path());
    QString failure;
    ASSERT_EQ(copy.claim(failure), kl::app::SingleInstance::Claim::Claimed)
        << failure.toStdString();

    kl::app::SingleInstance later(folder.path());
    EXPECT_EQ(later.claim(failure), kl::app::SingleInstance::Claim::HeldByRunningCopy);
}

// Leaves a socket file at `path` as a copy that was killed leaves it: bound, then closed
// without removing it.
void leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

// Another user got to the name the program once used in the shared temporary folder first,
// and a killed copy left its socket behind: a second start still reaches the first copy, and
// nothing goes to the other user's socket.
TEST(SingleInstance, ASecondStartReachesTheFirstCopyWhateverOthersBound) {
    kl::test::TempProgramFolder folder;
    const kl::test::ScopedEnvironmentVariable noRuntimeFolder("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QByteArray digest = QCryptographicHash::hash(QDir(folder.path()).absolutePath().toUtf8(),
                                                       QCryptographicHash::Sha256);
    QLocalServer otherUsers;
    ASSERT_TRUE(otherUsers.listen("kestrelink-" + QString::fromLatin1(digest.toHex().left(16))));
    ASSERT_EQ(::chown(QFile::encodeName(otherUsers.fullServerName()).constData(), 65534, 65534), 0);
    leaveDeadSocket(folder.filePath(".kestrelink.socket"));

    kl::app::SingleInstance first(folder.path());
    QString failure;
    ASSERT_EQ(first.claim(failure), kl::app::SingleInstance::Claim::Claimed)
        << failure.toStdString();
    kl::app::CopyActivation firstActivation(folder.path());
    firstActivation.listenForLaterCopies();
    bool activated = false;
    QObject::connect(&firstActivation, &kl::app::CopyActivation::activationRequested,
                     [&activated] { activated = true; });

    kl::app::SingleInstance second(folder.path());
    ASSERT_EQ(second.claim(failure), kl::app::SingleInstance::Claim::HeldByRunningCopy);
    EXPECT_TRUE(kl::app::CopyActivation(folder.path()).activateRunningCopy());
    EXPECT_TRUE(kl::test::waitGenerously([&] { return activated; }));
    EXPECT_FALSE(otherUsers.hasPendingConnections());
    struct stat socket {};
    ASSERT_EQ(
        ::lstat(QFile::encodeName(folder.filePath(".kestrelink.socket")).constData(), &socket), 0);
    EXPECT_EQ(socket.st_mode & 0077, 0u);
}

// In the runtime folder, a socket at the copy's place that another user made is never used.
TEST(SingleInstance, AnotherUsersSocketInTheRuntimeFolderIsNeverUsed) {
    kl::test::TempProgramFolder folder;
    QTemporaryDir runtime;
    const kl::test::ScopedEnvironmentVariable runtimeFolder("XDG_RUNTIME_DIR",
                                                            QFile::encodeName(runtime.path()));
    const QByteArray digest = QCryptographicHash::hash(QDir(folder.path()).absolutePath().toUtf8(),
                                                       QCryptographicHash::Sha256);
    QLocalServer otherUsers;
    ASSERT_TRUE(otherUsers.listen(
        runtime.filePath("kestrelink-" + QString::fromLatin1(digest.toHex().left(16)))));
    ASSERT_EQ(::chown(QFile::encodeName(otherUsers.fullServerName()).constData(), 65534, 65534), 0);

    kl::app::SingleInstance first(folder.path());
    QString failure;
    ASSERT_EQ(first.claim(failure), kl::app::SingleInstance::Claim::Claimed);
    kl::app::CopyActivation(folder.path()).listenForLaterCopies();
    kl::app::SingleInstance second(folder.path());
    ASSERT_EQ(second.claim(failure), kl::app::SingleInstance::Claim::HeldByRunningCopy);
    EXPECT_FALSE(kl::app::CopyActivation(folder.path()).activateRunningCopy());
    kl::platform::pumpEvents();
    EXPECT_FALSE(otherUsers.hasPendingConnections());
}

} // namespace
