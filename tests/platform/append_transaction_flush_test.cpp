// A unit whose flush fails, as a failing disk's does (support/flush_fault.cpp, preloaded into
// a unit run in a process of its own): a unit is the unit's only once its journal is on the
// disk, and the journal goes only once its files are.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "append_journal_fixture.h"
#include "support/generous_wait.h"

namespace kl::platform {
namespace {

using AppendTransactionFlushTest = AppendJournalFixture;

// The journal's flush at the sync fails: the unit is refused and leaves neither its lines nor
// a journal. The file's flush at the finish fails: the unit fails, naming the file and the
// system's reason, and keeps the journal, from which the next replay completes the file once.
TEST_F(AppendTransactionFlushTest, AFailedFlushFailsTheUnitAndKeepsWhatIsNotOnTheDisk) {
    const struct {
        const char* name;
        const char* failingFiles;
        int exitCode;
        // The failure begins "Cannot <step> <the journal or the file>: Input/output error".
        const char* step;
        bool journalKept;
        QByteArray replayed;
    } cases[] = {
        {"the journal's flush", "*/Unit.journal", 2, "write", false, "old\r\n"},
        {"the file's flush", "*/Data/Export.txt", 3, "flush", true, "old\r\nnew\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", KL_FLUSH_FAULT_LIBRARY);
        environment.insert("KL_FLUSH_FAULT_PATH", c.failingFiles);
        QProcess unit;
        unit.setProcessEnvironment(environment);
        unit.start(KL_APPEND_UNIT_RUNNER,
                   {m_folder.filePath("Unit.journal"), data("Export.txt"), "new\r\n"});
        ASSERT_TRUE(unit.waitForFinished(test::GenerousWaitMs));
        const QString failure = QString::fromLocal8Bit(unit.readAllStandardOutput());
        EXPECT_EQ(unit.exitCode(), c.exitCode) << failure.toStdString();
        const QString failed =
            c.journalKept ? data("Export.txt") : m_folder.filePath("Unit.journal");
        EXPECT_TRUE(
            failure.startsWith(QString("Cannot %1 %2: Input/output error").arg(c.step, failed)))
            << failure.toStdString();
        EXPECT_EQ(QFile::exists(m_folder.filePath("Unit.journal")), c.journalKept);

        rollBackInterruptedAppends(journal());

        EXPECT_EQ(m_folder.readFile("Data/Export.txt"), c.replayed);
        EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
        EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
    }
}

} // namespace
} // namespace kl::platform
