#pragma once

#include <QDir>
#include <QFile>

#include "cloud/cloud_fixture.h"

namespace kl::test {

// The cloud dispatcher with a data folder, for the commands that move jobs, departments and
// employees through its files.
class CloudDataFolderFixture : public CloudFixture {
protected:
    CloudDataFolderFixture() {
        QDir().mkpath(folder.filePath(QStringLiteral("data")));
        family.settings.ClockImportExportDir[0] = folder.filePath(QStringLiteral("data"));
    }

    QByteArray dataFile(const QString& name) const {
        return folder.readFile(QStringLiteral("data/") + name);
    }
    void writeDataFile(const QString& name, const QByteArray& bytes) const {
        folder.writeFile(QStringLiteral("data/") + name, bytes);
    }
    bool dataFileExists(const QString& name) const {
        return QFile::exists(folder.filePath(QStringLiteral("data/") + name));
    }
};

} // namespace kl::test
