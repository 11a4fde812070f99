// The lines a save went on without, kept for an archive folder that refused them: the first save
// of a later run adds them to their file, as one unit settled by their removal, so that a kill at
// any of its calls leaves each line waiting or added, and the run after it adds what still waits,
// each line once.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>

#include "append_journal_fixture.h"
#include "platform/append_lacking.h"
#include "support/generous_wait.h"

namespace kl::platform {
namespace {

using AppendLackingTest = AppendJournalFixture;

// Runs one unit appending "new\r\n" to the export file in a process of its own, with `fault`;
// true when it was killed.
bool runUnitKilled(const QString& journalPath, const QString& file,
                   const QMap<QString, QString>& fault) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", KL_FLUSH_FAULT_LIBRARY);
    for (auto it = fault.cbegin(); it != fault.cend(); ++it)
        environment.insert(it.key(), it.value());
    QProcess unit;
    unit.setProcessEnvironment(environment);
    unit.start(KL_APPEND_UNIT_RUNNER, {journalPath, file, "new\r\n"});
    EXPECT_TRUE(unit.waitForFinished(test::GenerousWaitMs));
    return unit.exitStatus() == QProcess::CrashExit;
}

TEST_F(AppendLackingTest, AKillWhileALaterSaveAddsWhatWaitedLeavesEachLineOnce) {
    const QString journalPath = m_folder.filePath("Unit.journal");
    // A file of the writer's, which the unit itself does not append to.
    const QString copy = data("Copy.txt");
    const QByteArray waiting = "a\r\nb\r\n";
    // Far more calls than the unit makes: a bound, not a count.
    constexpr int MostCalls = 200;
    bool killed = true;
    int call = 0;
    for (; killed && !HasFailure(); ++call) {
        SCOPED_TRACE("killed at call " + std::to_string(call));
        ASSERT_LT(call, MostCalls);
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        m_folder.writeFile("Data/Copy.txt", "old\r\n");
        QString failure;
        ASSERT_GE(keepLacking(journalPath, {{copy, waiting}}, failure), 0) << failure.toStdString();
        killed = runUnitKilled(journalPath, data("Export.txt"),
                               {{"KL_FLUSH_FAULT_KILL_PATH", m_folder.path() + "/*"},
                                {"KL_FLUSH_FAULT_KILL_AT", QString::number(call)}});
        EXPECT_FALSE(runUnitKilled(journalPath, data("Export.txt"), {}));
        EXPECT_EQ(m_folder.readFile("Data/Copy.txt"), "old\r\n" + waiting);
        EXPECT_FALSE(QFile::exists(lackingPath(journalPath)));
        EXPECT_EQ(QDir(m_folder.path()).entryList({"Unit*"}), QStringList{});
    }
    EXPECT_GT(call, 5);
}

} // namespace
} // namespace kl::platform
