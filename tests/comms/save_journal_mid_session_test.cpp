// A program that runs for weeks meets a save journal an earlier save of its own kept: the next
// download's save replays it first. A journal that cannot be completed, as its file is now
// another one or as it is damaged, is set aside for the user, and that download's run says so
// where the run's words go, is no success, and tells the alarm mail of the payroll fault.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "comms/command_line_exit.h"
#include "kept_save_journal.h"
#include "support/dashboard_fixture.h"

namespace kl::test {
namespace {

class SaveJournalMidSession : public DashboardFixture {
protected:
    const QString payrollPath = folder.filePath("Data/Transactions.txt");
    const QByteArray keptLine = "0001.0001,O,0999,01/03/2026,17:30:00,,,,,,\r\n";
};

// The journal set aside (its file replaced by a shorter one, or itself damaged), or kept for a
// payroll file only away for a while (renamed by an import): the download's run says which
// journal, why and what to do, is no success, and the alarm mail hears of it.
TEST_F(SaveJournalMidSession,
       AJournalTheNextSaveCannotCompleteFailsThatDownloadAndReachesTheAlarm) {
    enum class Change { Replaced, Damaged, Away };
    const QString setAside = "SaveInProgress-not-replayed-";
    const QString kept = "keeps what the file lacks on the disk";
    const struct {
        const char* name;
        Change change;
        QString said;
    } cases[] = {{"the payroll file replaced by a shorter one", Change::Replaced, setAside},
                 {"the journal damaged in its first letter", Change::Damaged, setAside},
                 {"the payroll file away", Change::Away, kept}};
    ASSERT_TRUE(startSim(R"({"site": "0001", "clock": "0001", "clockings":
                             ["0001.0001,I,1000,02/03/2026,08:00:00,,,,,,"]})"));
    writeSite();
    ASSERT_TRUE(load());
    ASSERT_EQ(dashboard->runCommandLine("RTVWITHCLEAR"), comms::CommandLineExit::Done);
    const QString awayPath = folder.filePath("Data/Imported.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray journal = keptSaveJournal(payrollPath, keptLine);
        if (c.change == Change::Damaged)
            journal[0] = 'Z';
        else if (c.change == Change::Replaced)
            ASSERT_TRUE(QFile::remove(payrollPath) &&
                        QFile(payrollPath).open(QIODevice::WriteOnly));
        else
            ASSERT_TRUE(QFile::rename(payrollPath, awayPath));
        folder.writeFile("SaveInProgress.journal", journal);
        ASSERT_TRUE(QFile::setPermissions(folder.filePath("SaveInProgress.journal"),
                                          QFile::ReadOwner | QFile::WriteOwner));
        app.alarm.payrollFaults.takeUnlisted();

        EXPECT_EQ(dashboard->runCommandLine("RTVWITHCLEAR"), comms::CommandLineExit::CommandFailed);
        EXPECT_FALSE(resultMessages().contains("Success"))
            << resultMessages().join('|').toStdString();
        const QString runLog = QString::fromLatin1(data("ERROR.TXT"));
        EXPECT_TRUE(runLog.contains(c.said)) << runLog.toStdString();
        // A journal set aside leaves this download's own work done; a file away, not.
        EXPECT_EQ(runLog.contains("not carried out"), c.change == Change::Away)
            << runLog.toStdString();
        EXPECT_TRUE(comms->engine().progress().display().Label.contains(c.said))
            << comms->engine().progress().display().Label.toStdString();
        EXPECT_FALSE(app.alarm.payrollFaults.takeUnlisted().filter(c.said).isEmpty());
        for (const QString& name : QDir(folder.path()).entryList({setAside + "*"}))
            QFile::remove(folder.filePath(name));
    }
    // Back, the payroll file is completed by the next save, which goes through.
    ASSERT_TRUE(QFile::rename(awayPath, payrollPath));
    EXPECT_EQ(dashboard->runCommandLine("RTVWITHCLEAR"), comms::CommandLineExit::Done);
    EXPECT_FALSE(QFile::exists(folder.filePath("SaveInProgress.journal")));
    EXPECT_TRUE(data("Transactions.txt").endsWith(keptLine));
}

} // namespace
} // namespace kl::test
