/*
 * Gives one test its own program folder: the temporary folder's path becomes KESTRELINK_HOME for
 * the object's life, and files are written, read and gathered by paths relative to that folder.
 */
#include "support/temp_program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl::test {

// m_dir is declared before m_home, so the temporary folder exists before its path is put into the
// environment.
TempProgramFolder::TempProgramFolder() : m_home("KESTRELINK_HOME", m_dir.path().toLocal8Bit()) {}

void TempProgramFolder::writeFile(const QString& relative, const QByteArray& bytes) const {
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // When the file cannot be opened, nothing is written and nothing is reported, so a later
    // readFile gives empty bytes.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray TempProgramFolder::readFile(const QString& relative) const {
    QFile file(filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TempProgramFolder::auditLog() const {
    QByteArray all;
    for (const QString& name :
         QDir(filePath("Logs/General Logs")).entryList({"Audit_*.log"}, QDir::Files))
        all += readFile("Logs/General Logs/" + name);
    return all;
}

} // namespace kl::test
