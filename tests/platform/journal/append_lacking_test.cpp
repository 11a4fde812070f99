// The lines a save went on without, kept for an archive folder that refused them: the first save
// of a later run adds them to their file, as one unit settled by their removal, so that a kill at
// any of its calls leaves each line waiting or added, and the run after it adds what still waits,
// each line once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <QFile>

#include "append_journal_fixture.h"
#include "platform/journal/append_journal_reading.h"
#include "platform/journal/append_lacking.h"

namespace kl::platform::journal {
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

// A kill once the later save that adds what waited took effect, and the archive copy away at
// the next start: the journal of the unit that adds them is kept, and its words ask for none of
// the copy's lines, which are no payroll lines, even from a writer that knows no file's role.
TEST_F(AppendLackingTest, AKeptJournalOfWhatWaitedAsksForNoneOfItsLines) {
    const QString journalPath = m_folder.filePath("Unit.journal");
    const QString adding = m_folder.filePath("Unit-adding-archive-copies.journal");
    const auto commitsAnAppend = [&] {
        const ReadJournal read =
            readJournal(m_folder.readFile("Unit-adding-archive-copies.journal"));
        return std::any_of(read.parts.begin(), read.parts.end(), [](const JournalPart& part) {
            return part.committed && !part.appends.empty();
        });
    };
    // Far more calls than the unit makes: a bound, not a count.
    constexpr int MostCalls = 200;
    int call = 0;
    for (; call < MostCalls; ++call) {
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        m_folder.writeFile("Data/Copy.txt", "old\r\n");
        QString failure;
        ASSERT_GE(keepLacking(journalPath, {{data("Copy.txt"), "a\r\nb\r\n"}}, failure), 0)
            << failure.toStdString();
        ASSERT_TRUE(runUnit(journalPath, {data("Export.txt")},
                            {{"KL_FLUSH_FAULT_KILL_PATH", m_folder.path() + "/*"},
                             {"KL_FLUSH_FAULT_KILL_AT", QString::number(call)}})
                        .killed);
        if (QFile::exists(adding) && commitsAnAppend() && !QFile::exists(lackingPath(journalPath)))
            break;
        EXPECT_EQ(runUnit(journalPath, {data("Export.txt")}, {}).exitCode, 0);
    }
    ASSERT_LT(call, MostCalls);
    ASSERT_TRUE(QFile::rename(data("Copy.txt"), m_folder.filePath("Copy.txt")));

    const JournalReplay replay = rollBackInterruptedAppends(
        {adding, filesInFolders({m_folder.filePath("Data")}), [](const QString&) {
         }});

    EXPECT_TRUE(replay.unsettled.contains("an archive copy, not a payroll file: add none of its "
                                          "lines") &&
                !replay.unsettled.contains("payroll only") &&
                !replay.unsettled.contains("to the payroll"))
        << replay.unsettled.toStdString();
    EXPECT_EQ(QDir(m_folder.path()).entryList({"*-lines-for-*"}), QStringList{});
}

// An archive folder whose write the system refuses, and a kill at every call of the save from
// there on, its drop of the folder and the keeping of what the folder lacks among them: once a
// clean save followed, the folder's file holds each line the payroll file holds, once.
TEST_F(AppendLackingTest, AKillWhileAFolderIsDroppedLeavesEachLineOnce) {
    const QString journalPath = m_folder.filePath("Unit.journal");
    ASSERT_TRUE(QDir(m_folder.path()).mkpath("Archive"));
    const QStringList files{data("Export.txt"), m_folder.filePath("Archive/Copy.txt")};
    // Far more calls than the unit makes: a bound, not a count.
    constexpr int MostCalls = 200;
    bool killed = true;
    int call = 0;
    for (; killed && !HasFailure(); ++call) {
        SCOPED_TRACE("killed at call " + std::to_string(call));
        ASSERT_LT(call, MostCalls);
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        m_folder.writeFile("Archive/Copy.txt", "old\r\n");
        killed = runUnit(journalPath, files,
                         {{"KL_FLUSH_FAULT_PATH", "*/Archive/*"},
                          {"KL_FLUSH_FAULT_CALL", "write"},
                          {"KL_FLUSH_FAULT_KILL_PATH", m_folder.path() + "/*"},
                          {"KL_FLUSH_FAULT_KILL_AT", QString::number(call)}})
                     .killed;
        EXPECT_EQ(runUnit(journalPath, files, {}).exitCode, 0);
        const QByteArray payroll = m_folder.readFile("Data/Export.txt");
        EXPECT_TRUE(payroll == "old\r\nnew\r\n" || payroll == "old\r\nnew\r\nnew\r\n")
            << payroll.toStdString();
        EXPECT_EQ(m_folder.readFile("Archive/Copy.txt"), payroll);
        EXPECT_FALSE(QFile::exists(lackingPath(journalPath)));
    }
    EXPECT_GT(call, 5);
}

// The waiting file cut in half, cut before its last line, or emptied: its lines are never taken
// for none waiting. Every run says it, with what to do, and adds nothing from it.
TEST_F(AppendLackingTest, AWaitingFileCutOrEmptiedIsSaidInEveryRun) {
    const QString journalPath = m_folder.filePath("Unit.journal");
    const QString waiting = lackingPath(journalPath);
    const QString copy = data("Copy.txt");
    const std::pair<const char*, std::function<QByteArray(const QByteArray&)>> damages[] = {
        {"cut in half",
         [](const QByteArray& whole) {
             return whole.left(whole.size() / 2);
         }},
        {"cut before its last line",
         [](const QByteArray& whole) {
             return whole.left(whole.lastIndexOf('\n', whole.size() - 2) + 1);
         }},
        {"emptied",
         [](const QByteArray&) {
             return QByteArray();
         }},
    };
    for (const auto& [damage, cut] : damages) {
        SCOPED_TRACE(damage);
        for (const QString& aside :
             QDir(m_folder.path()).entryList({"Unit-archive-copies-not-replayed-*"}))
            QFile::remove(m_folder.filePath(aside));
        m_folder.writeFile("Data/Copy.txt", "old\r\n");
        QString failure;
        ASSERT_GE(keepLacking(journalPath, {{copy, "a\r\nb\r\n"}}, failure), 0);
        ASSERT_GE(keepLacking(journalPath, {{copy, "c\r\n"}}, failure), 0);
        QFile file(waiting);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray damaged = cut(file.readAll());
        ASSERT_TRUE(file.resize(damaged.size()));
        file.close();
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            const QString said = addLacking(journal());
            EXPECT_TRUE(said.contains("cannot all be read") && said.contains("Unit-archive-copies"))
                << said.toStdString();
        }
        EXPECT_EQ(m_folder.readFile("Data/Copy.txt"), "old\r\n");
        EXPECT_FALSE(QFile::exists(waiting));
    }
}

} // namespace
} // namespace kl::platform::journal
