#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kl::test {

// The save journal of a save that committed `kept` to the export file at `exportPath` after the
// clock's clear, the file noted as it stands now, which lacks `kept` (a power cut took it).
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

} // namespace kl::test
