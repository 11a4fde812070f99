#pragma once

#include <gtest/gtest.h>

#include <sys/file.h>

#include <QDir>
#include <QFile>

#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// A program folder with a data folder "data" as export destination 0, the audit log on and
// the clock pinned to 11 December 2026.
class DataFilesTest : public ::testing::Test {
protected:
    DataFilesTest() {
        QDir().mkpath(folder.filePath("data"));
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
        app.settings.AuditLogEnabled = true;
    }

    void writeData(const QString& name, const QByteArray& bytes) const {
        folder.writeFile("data/" + name, bytes);
    }
    QByteArray readData(const QString& name) const { return folder.readFile("data/" + name); }
    QString dataPath(const QString& name) const { return folder.filePath("data/" + name); }

    QString auditLog() const {
        return QString::fromLatin1(folder.readFile("Logs/General Logs/Audit_20261211.log"));
    }
    QString importAuditLog() const {
        return QString::fromLatin1(folder.readFile("Logs/General Logs/Import_Audit_20261211.log"));
    }

    TempProgramFolder folder;
    PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0))};
    ScriptedDialogs dialogs;
    state::AppContext app;
};

// Holds an exclusive lock on a file, as a program that is writing it does.
class HeldLock {
public:
    explicit HeldLock(const QString& path) : m_file(path) {
        EXPECT_TRUE(m_file.open(QIODevice::ReadWrite));
        EXPECT_EQ(::flock(m_file.handle(), LOCK_EX | LOCK_NB), 0);
    }

private:
    QFile m_file;
};

} // namespace kl::test
