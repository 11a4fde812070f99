// The lines a save went on without, kept for an archive folder that refused them: the first save
// of a later run adds them to their file, as one unit settled by their removal, so that a kill at
// any of its calls leaves each line waiting or added, and the run after it adds what still waits,
// each line once.
#include <gtest/gtest.h>

#include <QFile>

#include "append_journal_fixture.h"
#include "platform/append_lacking.h"

namespace kl::platform {
namespace {

using AppendLackingTest = AppendJournalFixture;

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
        killed = runUnit(journalPath, {data("Export.txt")},
                         {{"KL_FLUSH_FAULT_KILL_PATH", m_folder.path() + "/*"},
                          {"KL_FLUSH_FAULT_KILL_AT", QString::number(call)}})
                     .killed;
        EXPECT_EQ(runUnit(journalPath, {data("Export.txt")}, {}).exitCode, 0);
        EXPECT_EQ(m_folder.readFile("Data/Copy.txt"), "old\r\n" + waiting);
        EXPECT_FALSE(QFile::exists(lackingPath(journalPath)));
        EXPECT_EQ(QDir(m_folder.path()).entryList({"Unit*"}), QStringList{});
    }
    EXPECT_GT(call, 5);
}

} // namespace
} // namespace kl::platform
