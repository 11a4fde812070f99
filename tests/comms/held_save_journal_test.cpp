// A save journal kept for a payroll file that is away at the next start: the runs wait for the
// file, say so and clear no clock, and the first run that reaches it again completes it. For a
// file gone for good, the way out the words give, followed word for word, loses and doubles
// nothing.

#include <cstdio>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        writeFile(exportPath, earlier);
        writeJournal(kl::test::keptSaveJournal(exportPath, kept));
    }
    void writeJournal(const QByteArray& journal) {
        writeFile(journalPath, journal);
        ASSERT_TRUE(QFile::setPermissions(journalPath, QFile::ReadOwner | QFile::WriteOwner));
    }
    // The payroll file, the reject file and the run files in the program folder, as a set-up
    // with no data folder of its own has them.
    void keepThePayrollInTheProgramFolder() {
        site.dataFolder.clear();
        exportPath = folder.filePath("Transactions.txt");
        rejectPath = folder.filePath("Rejected_Transactions.txt");
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static void appendToFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Puts another file holding `bytes` in place of the file at `path`: made before the file
    // goes, it cannot take its inode number.
    static void replaceWithAnotherFile(const QString& path, const QByteArray& bytes) {
        ASSERT_NO_FATAL_FAILURE(writeFile(path + ".new", bytes));
        ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(),
                           QFile::encodeName(path).constData()),
                  0);
    }
    // The lines of the lines file at `linesFile` that `takenAway` lacks, as the words say to
    // compare them.
    static QByteArray lacking(const QString& linesFile, const QByteArray& takenAway) {
        QByteArray lines;
        for (const QByteArray& line : readFile(linesFile).split('\n')) {
            if (!line.isEmpty() && !takenAway.contains(line + '\n'))
                lines += line + '\n';
        }
        return lines;
    }
    // What the words say to delete once done: the lines file (`linesFile`) and the journal
    // named after "Then delete the lines file(s) and".
    static void deleteWhatTheWordsSay(const QString& words, const QString& linesFile) {
        const QRegularExpressionMatch then =
            QRegularExpression("Then delete the lines files? and (/[^\\s)]+)").match(words);
        ASSERT_TRUE(then.hasMatch()) << words.toStdString();
        EXPECT_TRUE(QFile::remove(then.captured(1))) << then.captured(1).toStdString();
        EXPECT_TRUE(QFile::remove(linesFile)) << linesFile.toStdString();
    }

    QString exportPath = folder.filePath("Data/Transactions.txt");
    QString rejectPath = folder.filePath("Data/Rejected_Transactions.txt");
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
        // Every file the run writes to says the notice once, however many parts of the run met
        // the journal, in sentences a clerk reads one at a time.
        const QString runLog = QString::fromLatin1(folder.readFile("Data/ERROR.TXT"));
        for (const QString& said : {runLog, standardError(), resultMessages().join('\n')}) {
            EXPECT_EQ(said.count("lines of a save wait for it"), 1) << said.toStdString();
            for (const QString& line : said.split('\n')) {
                if (!line.contains("lines of a save wait for it"))
                    continue;
                for (const QString& sentence : line.split(". "))
                    EXPECT_LT(sentence.size(), 300) << sentence.toStdString();
            }
        }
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
// kill), or lacks it (a power cut took it); the payroll file in the data folder, or in the
// program folder beside the journal, as a set-up without a data folder has it. A script does
// what the run's words say: renames the journal away, adds to the payroll file the lines the
// words give that the file taken away lacks, then deletes the lines file and the journal. The
// run after it downloads the clock: the payroll files hold every line once.
TEST_F(HeldSaveJournalTest, TheWayOutFollowedWordForWordLosesAndDoublesNothing) {
    const QByteArray earlier = "0001.0001,I,0999,01/03/2026,17:00:00,,,,,,\r\n";
    const QByteArray kept = "0001.0001,O,0999,01/03/2026,17:30:00,,,,,,\r\n";
    for (const bool inTheProgramFolder : {false, true}) {
        SCOPED_TRACE(inTheProgramFolder ? "the payroll in the program folder" : "a data folder");
        if (inTheProgramFolder)
            keepThePayrollInTheProgramFolder();
        const QString imported = QFileInfo(exportPath).dir().filePath("Imported.txt");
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
                writeFile(exportPath, earlier + kept);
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
            const QByteArray takenAway = readFile(imported);
            ASSERT_NO_FATAL_FAILURE(
                appendToFile(exportPath, lacking(lines.captured(1), takenAway)));
            ASSERT_NO_FATAL_FAILURE(deleteWhatTheWordsSay(words, lines.captured(1)));

            ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
            EXPECT_EQ(exitCode, 0) << standardError().toStdString();
            const QByteArray payroll = takenAway + readFile(exportPath);
            EXPECT_EQ(payroll.count("\r\n"), 3) << payroll.toStdString();
            for (const QByteArray& line : {earlier, kept, QByteArray(",1000,")})
                EXPECT_EQ(payroll.count(line), 1) << payroll.toStdString();
            QFile::remove(exportPath);
        }
    }
}

// A save journal kept for the reject file, which a site took away for good after the kill: the
// file taken away holds the journal's reject lines already, or lacks them. One line is a copy of
// a clocking the payroll holds already, which the clock listed twice; the other a clocking whose
// time was wrong. The journal notes the file's role, or (an earlier version's) does not. A
// script does what the words say: puts the reject lines the file taken away lacks back in the
// reject file, and, as the words say for the reject file's lines, corrects each it is asked to
// and adds it to the payroll. No reject line is lost or doubled, none reaches the payroll as it
// stands, and the payroll holds each clocking once.
TEST_F(HeldSaveJournalTest, TheWayOutOfAKeptRejectFileLosesAndDoublesNothing) {
    site.clocks = {tcpClock("1", "Gate", 1)};
    const QByteArray payrolled = "0001.0001,O,0999,01/03/2026,17:30:00,,,,,,\r\n";
    const QByteArray copy = "01/03/2026 17:31:00 - clock 0001.0001 - listed again in the same "
                            "page, alike in every field - 0001.0001,O,0999,01/03/2026,17:30:00,,,"
                            ",,,\r\n";
    const QByteArray wrongTime = "01/03/2026 17:31:00 - clock 0001.0001 - the time is before "
                                 "2001 - 0001.0001,I,0998,01/03/1999,08:00:00,,,,,,\r\n";
    const QString imported = folder.filePath("Data/ImportedRejects.txt");
    for (const bool roleNoted : {true, false}) {
        for (const bool reachedTheFile : {true, false}) {
            SCOPED_TRACE(std::string(roleNoted ? "role noted" : "an earlier version's journal") +
                         (reachedTheFile ? ", the lines reached the file" : ", they were lost"));
            writeFile(exportPath, payrolled);
            writeFile(rejectPath, {});
            QFile::remove(imported);
            ASSERT_NO_FATAL_FAILURE(writeJournal(
                roleNoted ? kl::test::savedJournal({{rejectPath, copy + wrongTime,
                                                     kl::platform::journal::FileRole::Reject}})
                          : kl::test::keptSaveJournal(rejectPath, copy + wrongTime)));
            if (reachedTheFile)
                writeFile(rejectPath, copy + wrongTime);
            ASSERT_TRUE(QFile::rename(rejectPath, imported));

            ASSERT_TRUE(runProgram({"RESET_LOGO"}));
            const QString words = standardError();
            const QRegularExpressionMatch renaming =
                QRegularExpression("mv \"([^\"]+)\" \"([^\"]+)\"").match(words);
            const QRegularExpressionMatch lines =
                QRegularExpression("(/\\S+-lines-for-\\S+) holds those lines").match(words);
            const QRegularExpressionMatch adding =
                QRegularExpression("add those it lacks by hand to (the payroll|/[^,]+)")
                    .match(words);
            const QRegularExpressionMatch seeing =
                QRegularExpression("correct each and add it to the payroll by hand, but none whose "
                                   "reason ends \"([^\"]+)\"")
                    .match(words);
            ASSERT_TRUE(renaming.hasMatch() && lines.hasMatch() && adding.hasMatch() &&
                        seeing.hasMatch())
                << words.toStdString();

            // The script: the lines the reject file lacks go where the words send them, and each
            // it is asked to correct is corrected (the clock's year) and added to the payroll.
            ASSERT_TRUE(QFile::rename(renaming.captured(1), renaming.captured(2)));
            const QByteArray missing = lacking(lines.captured(1), readFile(imported));
            ASSERT_NO_FATAL_FAILURE(appendToFile(
                adding.captured(1) == "the payroll" ? exportPath : adding.captured(1), missing));
            for (const QByteArray& record : missing.split('\n')) {
                const qsizetype clocking = record.lastIndexOf(" - ");
                if (record.isEmpty() ||
                    record.left(clocking).endsWith(seeing.captured(1).toLatin1()))
                    continue;
                ASSERT_NO_FATAL_FAILURE(appendToFile(
                    exportPath, record.mid(clocking + 3).replace("/1999,", "/2026,") + '\n'));
            }
            ASSERT_NO_FATAL_FAILURE(deleteWhatTheWordsSay(words, lines.captured(1)));

            // The reject lines the file taken away holds are seen to from there.
            ASSERT_TRUE(runProgram({"RESET_LOGO"}));
            EXPECT_FALSE(standardError().contains("journal")) << standardError().toStdString();
            const QByteArray rejects = readFile(imported) + readFile(rejectPath);
            EXPECT_EQ(rejects, copy + wrongTime);
            const QByteArray corrected = "0001.0001,I,0998,01/03/2026,08:00:00,,,,,,\r\n";
            EXPECT_EQ(readFile(exportPath), payrolled + (reachedTheFile ? "" : corrected));
        }
    }
}

// A save journal that cannot be replayed whole: the payroll file and its archive copy are other
// files now (an import took the payroll file away and a new one took its name, and the archive
// file was made again). The file taken away holds the journal's line already, or lacks it. The
// words name each file plainly, give the payroll's lines once in a lines file beside the set-aside
// journal and none of the archive copy's, which the payroll holds. A script does what they say:
// the payroll holds every line once.
TEST_F(HeldSaveJournalTest, TheWayOutOfASetAsideJournalGivesEachLineOnce) {
    site.clocks = {tcpClock("1", "Gate", 1)};
    ASSERT_TRUE(QDir().mkpath(folder.filePath("Data/Pay Roll")));
    ASSERT_TRUE(QDir().mkpath(folder.filePath("Archive/Primary")));
    exportPath = folder.filePath("Data/Pay Roll/Transactions.txt");
    site.dataFolder = folder.filePath("Data/Pay Roll");
    const QString archivePath = folder.filePath("Archive/Primary/Transactions_20260301.txt");
    const QString imported = folder.filePath("Data/Pay Roll/Imported.txt");
    const QByteArray earlier = "0001.0001,I,0999,01/03/2026,17:00:00,,,,,,\r\n";
    const QByteArray kept = "0001.0001,O,0999,01/03/2026,17:30:00,,,,,,\r\n";
    const QByteArray later = "0001.0001,I,1000,02/03/2026,08:00:00,,,,,,\r\n";
    for (const bool reachedTheFile : {true, false}) {
        SCOPED_TRACE(reachedTheFile ? "the line reached the file" : "the line was lost");
        for (const QString& aside : QDir(folder.path()).entryList({"SaveInProgress-not-*"}))
            QFile::remove(folder.filePath(aside));
        writeFile(exportPath, earlier);
        writeFile(archivePath, earlier);
        ASSERT_NO_FATAL_FAILURE(writeJournal(kl::test::savedJournal(
            {{exportPath, kept, kl::platform::journal::FileRole::Payroll},
             {archivePath, kept, kl::platform::journal::FileRole::Archive}})));
        writeFile(imported, reachedTheFile ? earlier + kept : earlier);
        ASSERT_NO_FATAL_FAILURE(replaceWithAnotherFile(exportPath, later));
        ASSERT_NO_FATAL_FAILURE(replaceWithAnotherFile(archivePath, earlier + kept));

        ASSERT_TRUE(runProgram({"RESET_LOGO"}));
        const QString words = standardError();
        EXPECT_TRUE(words.contains("set aside as") && words.contains(exportPath) &&
                    words.contains(archivePath) && !words.contains("%2F"))
            << words.toStdString();
        const QRegularExpression given("(/\\S+-lines-for-\\S+) holds the lines for (/[^,]+), as");
        QStringList linesFiles;
        for (auto match = given.globalMatch(words); match.hasNext();) {
            const QRegularExpressionMatch lines = match.next();
            EXPECT_EQ(lines.captured(2), exportPath);
            linesFiles << lines.captured(1);
        }
        ASSERT_EQ(linesFiles.size(), 1) << words.toStdString();
        EXPECT_EQ(readFile(linesFiles.first()), kept);
        EXPECT_TRUE(words.contains(archivePath + " is an archive copy, not a payroll file: add "
                                                 "none of its lines"))
            << words.toStdString();

        // The script.
        ASSERT_TRUE(words.contains("add those it lacks by hand to the payroll"))
            << words.toStdString();
        const QByteArray takenAway = readFile(imported);
        ASSERT_NO_FATAL_FAILURE(appendToFile(exportPath, lacking(linesFiles.first(), takenAway)));
        ASSERT_NO_FATAL_FAILURE(deleteWhatTheWordsSay(words, linesFiles.first()));

        const QByteArray payroll = takenAway + readFile(exportPath);
        EXPECT_EQ(payroll.count("\r\n"), 3) << payroll.toStdString();
        for (const QByteArray& line : {earlier, kept, later})
            EXPECT_EQ(payroll.count(line), 1) << payroll.toStdString();
        EXPECT_TRUE(QDir(folder.path()).entryList({"SaveInProgress-not-*"}).isEmpty());
    }
}

// A save journal set aside because the reject file is another file now: a clerk corrected one of
// its reject lines, added it to the payroll and took it out of the reject file with an editor,
// which wrote the file anew. The words give the reject lines once beside the set-aside journal; a
// script does what they say, comparing them with the reject file and with the lines the clerk
// saw to: the line the clerk moved is not put back, and every line stands once.
TEST_F(HeldSaveJournalTest, TheWayOutOfASetAsideRejectFilePutsBackNoLineAClerkSawTo) {
    site.clocks = {tcpClock("1", "Gate", 1)};
    const QByteArray copy = "01/03/2026 17:31:00 - clock 0001.0001 - listed again in the same "
                            "page, alike in every field - 0001.0001,O,0999,01/03/2026,17:30:00,,,"
                            ",,,\r\n";
    const QByteArray wrongTime = "01/03/2026 17:31:00 - clock 0001.0001 - the time is before "
                                 "2001 - 0001.0001,I,0998,01/03/1999,08:00:00,,,,,,\r\n";
    const QByteArray corrected = "0001.0001,I,0998,01/03/2026,08:00:00,,,,,,\r\n";
    writeFile(exportPath, {});
    writeFile(rejectPath, {});
    ASSERT_NO_FATAL_FAILURE(writeJournal(kl::test::savedJournal(
        {{rejectPath, copy + wrongTime, kl::platform::journal::FileRole::Reject}})));
    writeFile(rejectPath, copy + wrongTime);
    // The clerk sees to the line with the wrong time.
    const QByteArray seenTo = wrongTime;
    appendToFile(exportPath, corrected);
    ASSERT_NO_FATAL_FAILURE(replaceWithAnotherFile(rejectPath, copy));

    ASSERT_TRUE(runProgram({"RESET_LOGO"}));
    const QString words = standardError();
    const QRegularExpressionMatch lines =
        QRegularExpression("(/\\S+-lines-for-\\S+) holds the lines for (/[^,]+), as").match(words);
    const QRegularExpressionMatch adding =
        QRegularExpression("Compare them with it and with every line a clerk has seen to, and add "
                           "those it lacks by hand to (/[^,]+), but none a clerk has seen to")
            .match(words);
    ASSERT_TRUE(words.contains("set aside as") && lines.hasMatch() && adding.hasMatch())
        << words.toStdString();
    EXPECT_EQ(lines.captured(2), rejectPath);
    EXPECT_EQ(readFile(lines.captured(1)), copy + wrongTime);

    // The script.
    ASSERT_NO_FATAL_FAILURE(appendToFile(
        adding.captured(1), lacking(lines.captured(1), readFile(rejectPath) + seenTo)));
    ASSERT_NO_FATAL_FAILURE(deleteWhatTheWordsSay(words, lines.captured(1)));

    EXPECT_EQ(readFile(rejectPath), copy);
    EXPECT_EQ(readFile(exportPath), corrected);
    EXPECT_TRUE(QDir(folder.path()).entryList({"SaveInProgress-not-*"}).isEmpty());
}

// A journal of this version's form that an earlier version set aside unreplayed after a downgrade,
// whose line a power cut took from the export file. The start finds it and says it with its lines
// file; a script does what the words say; the payroll holds every line once, and the next start
// says nothing more of it.
TEST_F(HeldSaveJournalTest, AJournalAnEarlierVersionSetAsideIsSaidAtStart) {
    site.clocks = {tcpClock("1", "Gate", 1)};
    const QByteArray earlier = "0001.0001,I,0999,01/03/2026,17:00:00,,,,,,\r\n";
    const QByteArray kept = "0001.0001,O,0999,01/03/2026,17:30:00,,,,,,\r\n";
    writeFile(exportPath, earlier);
    const QString aside = folder.filePath("SaveInProgress-not-replayed-20261201-101010.journal");
    writeFile(aside, kl::test::savedJournal(
                         {{exportPath, kept, kl::platform::journal::FileRole::Payroll}}));
    ASSERT_TRUE(QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner));

    ASSERT_TRUE(runProgram({"RESET_LOGO"}));
    const QString words = standardError();
    const QRegularExpressionMatch lines =
        QRegularExpression("(/\\S+-lines-for-\\S+) holds the lines for (/[^,]+), as").match(words);
    ASSERT_TRUE(words.contains(aside) && lines.hasMatch() &&
                words.contains("add those it lacks by hand to the payroll"))
        << words.toStdString();
    EXPECT_EQ(lines.captured(2), exportPath);

    // The script.
    ASSERT_NO_FATAL_FAILURE(
        appendToFile(exportPath, lacking(lines.captured(1), readFile(exportPath))));
    ASSERT_NO_FATAL_FAILURE(deleteWhatTheWordsSay(words, lines.captured(1)));
    EXPECT_EQ(readFile(exportPath), earlier + kept);

    ASSERT_TRUE(runProgram({"RESET_LOGO"}));
    EXPECT_FALSE(standardError().contains("journal")) << standardError().toStdString();
}

} // namespace
