#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "support/scoped_environment.h"

namespace kl::test {

// A fresh program folder for one test: KESTRELINK_HOME points at a temporary folder for the
// object's lifetime and is restored afterwards.
class TempProgramFolder {
public:
    TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // Writes `bytes` to `relative`, creating its folders.
    void writeFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relative) const;
    // Every audit log of the folder's "Logs/General Logs", in name order, joined.
    QByteArray auditLog() const;

private:
    QTemporaryDir m_dir;
    ScopedEnvironmentVariable m_home;
};

} // namespace kl::test
