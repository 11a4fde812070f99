// A save journal kept for a payroll file that is away at the next start: the runs wait for the
// file, say so and clear no clock, and the first run that reaches it again completes it. For a
// file gone for good, the way out the words give, followed word for word, loses and doubles
// nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "command_line_program_fixture.h"
#include "kept_save_journal.h"
#include "support/generous_wait.h"

namespace {

using kl::test::tcpClock;

class HeldSaveJournalTest : public kl::test::CommandLineProgramTest {
protected:
    // The journal of a save that committed `kept` after the clock's clear, which a power cut
    // took from the export file holding `earlier`.
    void keepJournal(const QByteArray& earlier, const QByteArray& kept) {
        folder.writeFile("Data/Transactions.txt", earlier);
        folder.writeFile("SaveInProgress.journal", kl::test::keptSaveJournal(exportPath, kept));
        ASSERT_TRUE(QFile::setPermissions(journalPath, QFile::ReadOwner | QFile::WriteOwner));
    }

    const QString exportPath = folder.filePath("Data/Transactions.txt");
    const QString journalPath = folder.filePath("SaveInProgress.journal");
};

// A save whose journal committed a line after the clock's clear, which a power cut took from
// the export file; at the next start an import has renamed the file away. A download fails on
// the clock without clearing it, and a run that saves nothing does not end as done: each names
// the file, why and what to do wherever the calling program looks, and makes no new export
// file in its place. Once the file is back, the next run completes it from the journal and
// downloads the clocking the first run left on the clock: each line once.
TEST_F(HeldSaveJournalTest, ARunWaitsForAnExportFileThatIsAwayAndTheNextCompletesIt) {
    ASSERT_TRUE(sim.start(R"({"site": "0001", "clock": "0001",
                              "clockings": ["0001.0001,I,1000,02/03/2026,08:00:00,,,,,,"]})"))
        << sim.errorText().toStdString();
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    const QByteArray earlier = "0001.0001,I,0999,01/03/2026,17:00:00,,,,,,\r\n";
    const QByteArray kept = "0001.0001,O,0999,01/03/2026,17:30:00,,,,,,\r\n";
    ASSERT_NO_FATAL_FAILURE(keepJournal(earlier, kept));
    ASSERT_TRUE(QFile::rename(exportPath, folder.filePath("Data/Imported.txt")));

    // A run that saves nothing says it as well.
    for (const QString keyword : {"RTVWITHCLEAR", "RESET_LOGO"}) {
        SCOPED_TRACE(keyword.toStdString());
        const bool saves = keyword == "RTVWITHCLEAR";
        ASSERT_TRUE(runProgram({keyword}));
        EXPECT_EQ(exitCode, saves ? 6 : 8) << standardError().toStdString();
        EXPECT_EQ(resultMessages().filter("FAILED!").size(), saves ? 1 : 0)
            << resultMessages().join('\n').toStdString();
        for (const QString& said :
             {standardError(), QString::fromLatin1(folder.readFile("Data/ERROR.TXT")),
              resultMessages().join('\n')})
            EXPECT_TRUE(said.contains("Cannot open " + exportPath) &&
                        said.contains("1 lines of a save wait for it") &&
                        said.contains("mv \"" + journalPath + "\" \""))
                << said.toStdString();
        // The run log says the notice once, however many parts of the run met the journal.
        const QString runLog = QString::fromLatin1(folder.readFile("Data/ERROR.TXT"));
        EXPECT_EQ(runLog.count("lines of a save wait for it"), 1) << runLog.toStdString();
        EXPECT_FALSE(dataFileExists("Transactions.txt"));
        EXPECT_TRUE(QFile::exists(journalPath));
        EXPECT_TRUE(QDir(folder.path()).entryList({"SaveInProgress-not-replayed-*"}).isEmpty());
    }

    ASSERT_TRUE(QFile::rename(folder.filePath("Data/Imported.txt"), exportPath));
    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));

    EXPECT_EQ(exitCode, 0) << standardError().toStdString();
    EXPECT_FALSE(QFile::exists(journalPath));
    const QByteArray payroll = folder.readFile("Data/Transactions.txt");
    EXPECT_TRUE(payroll.startsWith(earlier + kept)) << payroll.toStdString();
    EXPECT_EQ(payroll.count("\r\n"), 3) << payroll.toStdString();
    EXPECT_EQ(payroll.count(",1000,"), 1) << payroll.toStdString();
}

// The system refuses the start's replay a call with an I/O error: the read of the journal (what
// a failed read left out would look like a journal cut short, whose tail a replay drops), the
// write or the flush of the export file. The journal is kept as it is, the run says which file
// and why and does not end as done, and the next start completes the file, each line once.
TEST_F(HeldSaveJournalTest, ACallTheSystemRefusesTheReplayKeepsTheJournal) {
    site.clocks = {tcpClock("1", "Gate", 1)};
    const QByteArray earlier = "0001.0001,I,0999,01/03/2026,17:00:00,,,,,,\r\n";
    const QByteArray kept = "0001.0001,O,0999,01/03/2026,17:30:00,,,,,,\r\n";
    const struct {
        const char* call;
        QString path;
        QString said;
    } cases[] = {
        {"read", journalPath, "Cannot read the save journal " + journalPath},
        {"write", exportPath, "Cannot write " + exportPath + ": Input/output error"},
        {"fdatasync", exportPath, "Cannot flush " + exportPath + ": Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        QFile::remove(exportPath);
        ASSERT_NO_FATAL_FAILURE(keepJournal(earlier, kept));
        const QByteArray journal = folder.readFile("SaveInProgress.journal");
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
        QProcess program;
        setEnvironment(program);
        program.start("strace",
                      {"-f", "-qq", "-o", "/dev/null", "-P", c.path, "-e",
                       QString("trace=") + c.call, "-e", QString("inject=%1:error=EIO").arg(c.call),
                       KL_KESTRELINK_PATH, "RESET_LOGO"});
        ASSERT_TRUE(program.waitForFinished(kl::test::GenerousWaitMs));
        const QString said = QString::fromLocal8Bit(program.readAllStandardError());

        EXPECT_EQ(program.exitCode(), 8) << said.toStdString();
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_EQ(folder.readFile("SaveInProgress.journal"), journal);

        ASSERT_TRUE(runProgram({"RESET_LOGO"}));
        EXPECT_FALSE(QFile::exists(journalPath));
        EXPECT_EQ(folder.readFile("Data/Transactions.txt"), earlier + kept);
    }
}

// A save journal kept for a payroll file that a payroll import took away for good after the
// kill: the file it took holds the journal's line already (it reached the file before the
// kill), or lacks it (a power cut took it). A script does what the run's words say: renames the
// journal away, and adds to the payroll file the lines the words give that the file taken away
// lacks. The run after it downloads the clock: the payroll files hold every line once.
TEST_F(HeldSaveJournalTest, TheWayOutFollowedWordForWordLosesAndDoublesNothing) {
    const QByteArray earlier = "0001.0001,I,0999,01/03/2026,17:00:00,,,,,,\r\n";
    const QByteArray kept = "0001.0001,O,0999,01/03/2026,17:30:00,,,,,,\r\n";
    const QString imported = folder.filePath("Data/Imported.txt");
    for (const bool reachedTheFile : {true, false}) {
        SCOPED_TRACE(reachedTheFile ? "the line reached the file" : "the line was lost");
        sim.stop();
        ASSERT_TRUE(sim.start(R"({"site": "0001", "clock": "0001",
                                  "clockings": ["0001.0001,I,1000,02/03/2026,08:00:00,,,,,,"]})"))
            << sim.errorText().toStdString();
        site.clocks = {tcpClock("1", "Gate", sim.port())};
        QFile::remove(imported);
        QFile::remove(folder.filePath("PendingClockings_1-1.txt"));
        ASSERT_NO_FATAL_FAILURE(keepJournal(earlier, kept));
        if (reachedTheFile)
            folder.writeFile("Data/Transactions.txt", earlier + kept);
        ASSERT_TRUE(QFile::rename(exportPath, imported));

        ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
        const QString words = standardError();
        const QRegularExpression rename("mv \"([^\"]+)\" \"([^\"]+)\"");
        const QRegularExpression given("(/\\S+-lines-for-\\S+) holds those lines");
        const QRegularExpressionMatch renaming = rename.match(words);
        const QRegularExpressionMatch lines = given.match(words);
        ASSERT_TRUE(renaming.hasMatch() && lines.hasMatch()) << words.toStdString();
        EXPECT_TRUE(words.contains("may hold some or all of them")) << words.toStdString();

        // The script.
        ASSERT_TRUE(QFile::rename(renaming.captured(1), renaming.captured(2)));
        QFile linesFile(lines.captured(1));
        ASSERT_TRUE(linesFile.open(QIODevice::ReadOnly));
        const QByteArray takenAway = folder.readFile("Data/Imported.txt");
        QByteArray lacking;
        for (const QByteArray& line : linesFile.readAll().split('\n')) {
            if (!line.isEmpty() && !takenAway.contains(line + '\n'))
                lacking += line + '\n';
        }
        QFile payrollFile(exportPath);
        ASSERT_TRUE(payrollFile.open(QIODevice::WriteOnly | QIODevice::Append));
        payrollFile.write(lacking);
        payrollFile.close();

        ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
        EXPECT_EQ(exitCode, 0) << standardError().toStdString();
        const QByteArray payroll = takenAway + folder.readFile("Data/Transactions.txt");
        EXPECT_EQ(payroll.count("\r\n"), 3) << payroll.toStdString();
        for (const QByteArray& line : {earlier, kept, QByteArray(",1000,")})
            EXPECT_EQ(payroll.count(line), 1) << payroll.toStdString();
        QFile::remove(renaming.captured(2));
        QFile::remove(exportPath);
    }
}

} // namespace
