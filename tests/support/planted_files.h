#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kl::test {

// What another local user may leave where the program reads a file: a link to a private file
// of the user's, a plain file of their own, a pipe that no one writes, a folder.
enum class Planted { LinkToPrivateFile, OtherUsersFile, Pipe, Folder };

struct PlantedCase {
    Planted kind;
    const char* name;
};

inline constexpr PlantedCase PlantedCases[] = {
    {Planted::LinkToPrivateFile, "a link to a private file"},
    {Planted::OtherUsersFile, "another user's plain file"},
    {Planted::Pipe, "a pipe"},
    {Planted::Folder, "a folder"},
};

// Tests run as root: another user is shown by a file given to this uid.
inline constexpr uid_t OtherUser = 65534;

// The text of the private file a planted link leads to: no output may ever hold it.
inline constexpr char PrivateText[] = "PRIVATE-7f3a-never-shown";

// Puts `kind` at `path`, replacing what was there; `theirs` is what another user's file
// holds, and the private file a link leads to is made at `privatePath` (mode 0600).
inline void plant(Planted kind, const QString& path, const QString& privatePath,
                  const QByteArray& theirs) {
    QFile::remove(path);
    QDir(path).removeRecursively();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray encoded = QFile::encodeName(path);
    switch (kind) {
    case Planted::LinkToPrivateFile: {
        QFile secret(privatePath);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly | QIODevice::Truncate));
        secret.write(QByteArray(PrivateText) + ",1,2\r\n" + PrivateText + "\r\n");
        secret.close();
        ASSERT_EQ(::chmod(QFile::encodeName(privatePath).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(privatePath, path));
        break;
    }
    case Planted::OtherUsersFile: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(theirs);
        file.close();
        ASSERT_EQ(::chown(encoded.constData(), OtherUser, OtherUser), 0);
        break;
    }
    case Planted::Pipe:
        ASSERT_EQ(::mkfifo(encoded.constData(), 0666), 0);
        break;
    case Planted::Folder:
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    }
}

// Every plain file under `folder` (its subfolders too) that holds PrivateText; links and pipes
// themselves are not read.
inline QStringList filesHoldingPrivateText(const QString& folder) {
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        struct stat state {};
        if (::lstat(QFile::encodeName(path).constData(), &state) != 0 || !S_ISREG(state.st_mode))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(PrivateText))
            holding << path;
    }
    return holding;
}

// Runs `read`, which must end within a second: a reader that waits on a pipe at `path` is
// let go after two seconds (the pipe opened and closed for writing), so the test fails
// rather than hangs.
template <typename Read> void readsPromptly(const QString& path, Read read) {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread rescue([&, encoded = QFile::encodeName(path)] {
        std::unique_lock<std::mutex> held(lock);
        if (ended.wait_for(held, std::chrono::seconds(2), [&done] { return done; }))
            return;
        struct stat state {};
        if (::lstat(encoded.constData(), &state) == 0 && S_ISFIFO(state.st_mode)) {
            const int fd = ::open(encoded.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    QElapsedTimer timer;
    timer.start();
    read();
    const qint64 elapsed = timer.elapsed();
    {
        const std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    ended.notify_one();
    rescue.join();
    EXPECT_LT(elapsed, 1000) << "the reader waited on " << path.toStdString();
}

} // namespace kl::test
