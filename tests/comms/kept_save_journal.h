#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/journal/append_journal.h"

namespace kl::test {

// The save journal of a save that committed `kept` to the export file at `exportPath` after the
// clock's clear, the file noted as it stands now, which lacks `kept` (a power cut took it), in
// the form an earlier version wrote: without checks, and without the file's role.
inline QByteArray keptSaveJournal(const QString& exportPath, const QByteArray& kept) {
    const QByteArray encoded = QFile::encodeName(exportPath);
    struct stat exported {};
    EXPECT_EQ(::stat(encoded.constData(), &exported), 0);
    const QByteArray noted = QByteArray::number(quint64(exported.st_dev)) + ' ' +
                             QByteArray::number(quint64(exported.st_ino)) + ' ' +
                             encoded.toPercentEncoding();
    const QByteArray size = QByteArray::number(qint64(exported.st_size));
    return "0 " + size + ' ' + noted + "\nB " + size + ' ' + noted + ' ' +
           QByteArray::number(kept.size()) + '\n' + kept + "\nC\n";
}

// Bytes a save appended to the file at `path`, which is `role` to the site.
struct SavedAppend {
    QString path;
    QByteArray bytes;
    platform::journal::FileRole role = platform::journal::FileRole::Unnoted;
};

// The journal, in this version's form, of a save that committed `appends`, each file noted as it
// stands now, which lacks them (a power cut took them).
inline QByteArray savedJournal(const std::vector<SavedAppend>& appends) {
    QByteArray journal = platform::journal::JournalVersionLine;
    for (const SavedAppend& append : appends) {
        const int fd = ::open(QFile::encodeName(append.path).constData(), O_RDONLY | O_CLOEXEC);
        platform::journal::FileIdentity identity;
        struct stat state {};
        EXPECT_TRUE(fd >= 0 && platform::journal::identityOf(fd, identity) &&
                    ::fstat(fd, &state) == 0)
            << append.path.toStdString();
        ::close(fd);
        journal += platform::journal::journalLine(false, state.st_size, identity, append.path,
                                                  append.role) +
                   platform::journal::AppendRecord(state.st_size, identity.device, identity.inode,
                                                   append.path, append.bytes)
                       .text();
    }
    return journal + platform::journal::JournalCommitLine;
}

} // namespace kl::test
