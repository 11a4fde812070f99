/*
 * Opens, reads and takes the program's files through descriptors, so that the checks on type,
 * owner and link count are made with fstat on the file actually opened rather than on a path that
 * could change in between. notPlainFileReason and notOwnFileReason turn a stat into a refusal
 * message, and the openers call them after fstat, or after lstat when O_NOFOLLOW met a symbolic
 * link. readWholeFile and claimOwnFile build on openFileToRead, and the QFile overload builds on
 * the descriptor opener. Functions here report failure through a filled string and throw nothing.
 */
#include "platform/own_file.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>

#include "platform/private_folder.h"
#include "platform/program_folder.h"

namespace kl::platform {

namespace {

QString refusal(const QString& path, const QString& why) {
    return QStringLiteral("Refused %1: %2").arg(path, why);
}

QString cannotOpen(const QString& path, int error) {
    return QStringLiteral("Cannot open %1: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

QString notPlainFileReason(const QString& path, const struct stat& state) {
    // Only lstat can report a link; a descriptor opened with O_NOFOLLOW never is one, so this
    // branch serves the ELOOP paths of the openers.
    if (S_ISLNK(state.st_mode))
        return refusal(path, QStringLiteral("it is a symbolic link, not a file of this program"));
    if (!S_ISREG(state.st_mode))
        return refusal(path, QStringLiteral("it is not a plain file"));
    return {};
}

QString notOwnFileReason(const QString& path, const struct stat& state) {
    if (QString notPlain = notPlainFileReason(path, state); !notPlain.isEmpty())
        return notPlain;
    // Compared with the effective uid, the user the process acts as.
    if (state.st_uid != ::geteuid())
        return refusal(
            path, QStringLiteral("it belongs to another user (%1)").arg(userText(state.st_uid)));
    // A second name for the file may be a user's own file that someone linked into our
    // folder, which the kernel lets them do unless protected_hardlinks is on.
    if (state.st_nlink > 1)
        return refusal(path, QStringLiteral("it has another name (a hard link), so it may be "
                                            "another file of this user's"));
    return {};
}

int openOwnFileToAppend(const QString& path, mode_t newFileMode, bool& created, QString& failure) {
    const QByteArray encoded = QFile::encodeName(path);
    constexpr int Flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    // Set before the exclusive create: O_EXCL fails with EEXIST instead of opening a file already
    // there, so a success on this call means the file is new.
    created = true;
    int fd =
        ::open(encoded.constData(), Flags | O_CREAT | O_EXCL, modeOfNewFile(path, newFileMode));
    // Only EEXIST leads to the second open; any other error, such as a missing folder, goes
    // straight to the failure below.
    if (fd < 0 && errno == EEXIST) {
        created = false;
        // Non-blocking, so a pipe put in the file's place cannot hold the program up.
        fd = ::open(encoded.constData(), Flags | O_NONBLOCK);
    }
    if (fd < 0) {
        struct stat state {};
        // With O_NOFOLLOW, ELOOP means the last name is a symbolic link, so lstat lets the refusal
        // name it as a link rather than give the bare system error.
        if (errno == ELOOP && ::lstat(encoded.constData(), &state) == 0)
            failure = notOwnFileReason(path, state);
        else
            failure = cannotOpen(path, errno);
        return -1;
    }
    struct stat state {};
    if (::fstat(fd, &state) != 0) {
        failure = cannotOpen(path, errno);
    } else {
        // The checks use the state of the open descriptor, so a file swapped in at the path after
        // the open cannot pass them.
        failure = notOwnFileReason(path, state);
        // Setting the flags to O_APPEND alone clears the O_NONBLOCK of the second open while
        // keeping appends; a new file was opened without it and is skipped.
        if (failure.isEmpty() && !created && ::fcntl(fd, F_SETFL, O_APPEND) != 0)
            failure = cannotOpen(path, errno);
        // A file the site may have shared (a payroll file its payroll program reads as another
        // user of the group) keeps its mode, even in the program folder; one only the program
        // reads, found wider there (a copy restored from a backup), is made private before
        // anything is added to it.
        else if (failure.isEmpty() && newFileMode == PrivateFileMode &&
                 (state.st_mode & 07777) != PrivateFileMode && isInProgramFolder(path) &&
                 ::fchmod(fd, PrivateFileMode) != 0)
            failure = QStringLiteral("Cannot make %1 private: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (failure.isEmpty())
        return fd;
    ::close(fd);
    return -1;
}

bool openOwnFileToAppend(QFile& file, const QString& path, mode_t newFileMode, QString& failure) {
    bool created = false;
    const int fd = openOwnFileToAppend(path, newFileMode, created, failure);
    if (fd < 0)
        return false;
    file.setFileName(path);
    // With AutoCloseHandle the QFile owns the descriptor from here and closes it itself.
    if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFile::AutoCloseHandle))
        return true;
    failure = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
    ::close(fd);
    return false;
}

FileToRead openFileToRead(const QString& path, FileTrust trust) {
    FileToRead opened;
    const QByteArray encoded = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a pipe; the type check below then refuses anything
    // that is not a plain file.
    opened.fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (opened.fd < 0) {
        const int error = errno;
        // Only ENOENT counts as missing, which lets claimOwnFile tell Missing from Refused.
        opened.missing = error == ENOENT;
        // A link is refused whatever the trust, so the plain-file reason suffices here.
        if (error == ELOOP && ::lstat(encoded.constData(), &opened.state) == 0)
            opened.failure = notPlainFileReason(path, opened.state);
        else
            opened.failure = cannotOpen(path, error);
        return opened;
    }
    if (::fstat(opened.fd, &opened.state) != 0)
        opened.failure = cannotOpen(path, errno);
    else if (trust == FileTrust::OwnFile)
        opened.failure = notOwnFileReason(path, opened.state);
    else
        opened.failure = notPlainFileReason(path, opened.state);
    // A plain file reads the same either way; reads then wait for the disk as usual.
    if (opened.failure.isEmpty() && ::fcntl(opened.fd, F_SETFL, 0) != 0)
        opened.failure = cannotOpen(path, errno);
    if (!opened.failure.isEmpty()) {
        ::close(opened.fd);
        opened.fd = -1;
    }
    return opened;
}

bool readWholeFile(const QString& path, FileTrust trust, QByteArray& bytes, QString& failure) {
    const FileToRead opened = openFileToRead(path, trust);
    if (opened.fd < 0) {
        failure = opened.failure;
        return false;
    }
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        failure = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        ::close(opened.fd);
        return false;
    }
    bytes = file.readAll();
    // readAll returns what it got even on error, so the error state decides the result.
    if (file.error() == QFileDevice::NoError)
        return true;
    failure = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return false;
}

FileClaim claimOwnFile(const QString& from, const QString& to, QString& failure) {
    FileToRead opened = openFileToRead(from, FileTrust::OwnFile);
    if (opened.fd < 0) {
        failure = opened.failure;
        return opened.missing ? FileClaim::Missing : FileClaim::Refused;
    }
    // A writer appending to the file holds its lock until its save has ended; the lock held
    // here ends with the descriptor.
    FileClaim claim = FileClaim::Claimed;
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray toName = QFile::encodeName(to);
    struct stat taken {};
    // LOCK_NB makes a lock held by a writer end the claim at once as InUse instead of waiting.
    if (::flock(opened.fd, LOCK_EX | LOCK_NB) != 0) {
        failure = QStringLiteral("The file %1 is in use by another program").arg(from);
        claim = FileClaim::InUse;
    } else if (::rename(fromName.constData(), toName.constData()) != 0) {
        failure = QStringLiteral("Cannot rename %1 to %2: %3")
                      .arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
        claim = FileClaim::Refused;
    } else if (::lstat(toName.constData(), &taken) != 0 || taken.st_dev != opened.state.st_dev ||
               taken.st_ino != opened.state.st_ino) {
        ::rename(toName.constData(), fromName.constData());
        failure = refusal(from, QStringLiteral("another file was put in its place while it "
                                               "was being taken"));
        claim = FileClaim::Refused;
    }
    ::close(opened.fd);
    return claim;
}

QString userText(uid_t uid) {
    std::array<char, 4096> buffer{};
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user whose entry does not fit the 4096-byte buffer, like a uid with no entry, gets the
    // bare "uid N" text.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QStringLiteral("%1 (uid %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

QString shellQuoted(const QString& path) {
    // Each quote is closed, escaped and reopened: a'b becomes 'a'\''b'.
    return QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

} // namespace kl::platform
