#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "external_db/work_files.h"
#include "external_db_test_database.h"
#include "support/immutable_file.h"

namespace kl::test {

// Queue lines of cards no employee has: each one refused, a line of the reject file each.
inline QByteArray refusedQueueLines(int count) {
    QByteArray lines;
    for (int n = 0; n < count; ++n)
        lines += "0001.0001,I,9" + QByteArray::number(100 + n) + ",05/03/2024,08:31:00,,,,,\r\n";
    return lines;
}

// A worker whose refused lines go to the reject file of the data folder, Data, with its journal
// in the program folder; a work file a test made immutable is let go at the end.
class RejectsDatabase : public EngineDatabase {
protected:
    void SetUp() override {
        using namespace Qt::StringLiterals;
        EngineDatabase::SetUp();
        m_app.settings.ClockImportExportDir[0] = m_folder.filePath(u"Data"_s);
        ASSERT_TRUE(QDir().mkpath(m_folder.filePath(u"Data"_s)));
        setCounters(1);
    }
    void TearDown() override { setImmutable(external_db::workFilePath(), false); }
    QString rejectFile() const {
        return m_folder.filePath(QStringLiteral("Data/Rejected_Transactions.txt"));
    }
    QString journalFile() const {
        return m_folder.filePath(QStringLiteral("Rejected_Transactions.txt.journal"));
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i)
            m_worker->loadClockings().subLoadClockingsStateMachine();
    }
    // Steps the machine until the queue file is its work file.
    void stepUntilTheWorkFileIsTaken() {
        for (int i = 0; i < 20 && !QFile::exists(external_db::workFilePath()); ++i)
            m_worker->loadClockings().subLoadClockingsStateMachine();
        ASSERT_TRUE(QFile::exists(external_db::workFilePath()));
    }
};

} // namespace kl::test
