// Journals of earlier versions of the program met by this one: a roll-back such a version was
// making when it stopped is finished, and a save it made stands whatever was taken from its files
// after it.
#include <gtest/gtest.h>

#include <string>

#include <QFile>
#include <QFileInfo>

#include "append_journal_fixture.h"
#include "platform/journal/append_journal.h"
#include "platform/journal/append_set_aside.h"

namespace kl::platform::journal {
namespace {

// `written`, a journal this version wrote, as the version before records were checked would have
// written it: without the version line, the checks of a record's line and bytes or a file's role.
QByteArray asWrittenBeforeChecks(const QByteArray& written) {
    QByteArray earlier;
    qsizetype at = written.startsWith(JournalVersionLine) ? JournalVersionLine.size() : 0;
    while (at < written.size()) {
        const qsizetype end = written.indexOf('\n', at);
        QByteArray line = written.mid(at, end - at);
        at = end + 1;
        line.truncate(line.lastIndexOf(" #"));
        QList<QByteArray> fields = line.split(' ');
        // An append's line carries its bytes' check too; a file's note, its role.
        if ((fields.first() == "B" && fields.size() == 7) || fields.size() == 8)
            fields.removeLast();
        earlier += fields.join(' ') + '\n';
        if (fields.first() == "B") {
            const qsizetype count = fields.last().toLongLong() + 1;
            earlier += written.mid(at, count);
            at += count;
        }
    }
    return earlier;
}

class AppendReplayEarlierTest : public AppendJournalFixture {
protected:
    // The writer, which knows its files' roles by their names as the program's does, and hears
    // what a replay completed.
    AppendJournal earlierWriter() {
        AppendJournal writer = journal();
        writer.completed = [this](const QString& note) {
            m_completed << note;
        };
        writer.roleOf = [](const QString& file) {
            const QString name = QFileInfo(file).fileName();
            return name == "Reject.txt"    ? FileRole::Reject
                   : name == "Archive.txt" ? FileRole::Archive
                   : name == "Pending.txt" ? FileRole::PendingRecord
                                           : FileRole::Payroll;
        };
        return writer;
    }
    QStringList m_completed;
};

// A journal the version before records were checked left when it was killed inside a roll-back:
// that version cut a save's files back and removed a file the save created before it took the
// save out of its journal, so the journal still commits the save. An earlier save left to flush
// stands before it in the journal. The file the save created gone shows the undo begun: the
// start finishes it, whether the other file was cut back already or not, completes the earlier
// save, and neither waits for the removed file nor asks for lines the clock sends again; it says
// what the archive copy it cut lacks until the clock's next download saves it again. A later
// version's journal (records checked, undos marked or not) never cuts a file before its undo
// stands in it: there the created file was taken away after the save, which stands.
TEST_F(AppendReplayEarlierTest, AnEarlierVersionsRollBackCutShortIsFinished) {
    m_folder.writeFile("Data/Export.txt", "old\r\n");
    m_folder.writeFile("Data/Archive.txt", "x0\r\n");
    QFile::remove(data("Created.txt"));
    crashAfter([&] {
        QString failure;
        {
            AppendTransaction earlier(journal());
            if (!earlier.append(data("Export.txt"), "a\r\n", failure) || !earlier.sync(failure))
                ::_exit(1);
            earlier.finishLeavingFlush();
        }
        AppendTransaction unit(journal());
        ::_exit(unit.append(data("Export.txt"), "b\r\n", failure) &&
                        unit.append(data("Archive.txt"), "x\r\n", failure) &&
                        unit.append(data("Created.txt"), "c\r\n", failure) && unit.sync(failure)
                    ? 0
                    : 1);
    });
    const QByteArray written = m_folder.readFile("Unit.journal");
    ASSERT_TRUE(written.startsWith(JournalVersionLine));
    QByteArray withoutVersionLine = written;
    withoutVersionLine.remove(0, JournalVersionLine.size());
    const struct {
        const char* name;
        QByteArray journal;
        bool undone;
    } cases[] = {
        {"records unchecked", asWrittenBeforeChecks(written), true},
        {"records checked, undos unmarked", withoutVersionLine, false},
        {"this version's", written, false},
    };
    for (const auto& c : cases) {
        // The undo cuts the files from the save's last append back: the archive copy before the
        // export file.
        for (const bool exportCut : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (exportCut ? ", the export file cut back too"
                                                          : ", the archive copy cut back"));
            forgetEarlierReplays();
            m_completed.clear();
            m_folder.writeFile("Data/Export.txt", exportCut ? "old\r\na\r\n" : "old\r\na\r\nb\r\n");
            m_folder.writeFile("Data/Archive.txt", "x0\r\n");
            QFile::remove(data("Created.txt"));
            ASSERT_NO_FATAL_FAILURE(writeJournal(c.journal));

            const JournalReplay replay = rollBackInterruptedAppends(earlierWriter());

            if (c.undone) {
                EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
                EXPECT_TRUE(replay.notice.isEmpty()) << replay.notice.toStdString();
                EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
                EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
                EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\na\r\n");
                EXPECT_EQ(m_folder.readFile("Data/Archive.txt"), "x0\r\n");
                const QStringList lacking = m_completed.filter("lacks");
                ASSERT_EQ(lacking.size(), 1) << m_completed.join('\n').toStdString();
                EXPECT_TRUE(lacking.first().contains(data("Archive.txt") + " lacks the 1 line(s)"))
                    << lacking.first().toStdString();
            } else {
                // The save stands: the export file holds it whole, and what the created file
                // lacked is kept for the user, never cut from the other files.
                EXPECT_EQ(m_folder.readFile("Data/Export.txt"), "old\r\na\r\nb\r\n");
                EXPECT_EQ(m_folder.readFile("Data/Archive.txt"), "x0\r\nx\r\n");
                EXPECT_TRUE(QFile::exists(m_folder.filePath("Unit.journal")) ||
                            !setAsideJournals().isEmpty());
            }
            EXPECT_FALSE(QFile::exists(data("Created.txt")));
        }
    }
}

// A save of the version before records were checked that created the payroll file, on a first
// save (the pending record created too) and at an established site; the clock's clear noted
// after it by a unit of its own, the journal kept as a refused final flush leaves it. A payroll
// import then takes the payroll file. Nothing the save wrote to the reject file, the archive copy
// or the pending record is cut: the journal waits for the payroll file as for one taken away,
// giving its lines beside the journal to compare with what the import took.
TEST_F(AppendReplayEarlierTest, ASaveWhoseCreatedFileWasTakenAfterItsClearStands) {
    for (const bool firstSave : {true, false}) {
        SCOPED_TRACE(firstSave ? "a first save" : "an established site");
        forgetEarlierReplays();
        QFile::remove(m_folder.filePath("Unit.journal"));
        QFile::remove(data("Export.txt"));
        m_folder.writeFile("Data/Reject.txt", "r0\r\n");
        m_folder.writeFile("Data/Archive.txt", "x0\r\n");
        const QByteArray pendingBefore = firstSave ? "" : "p0\n";
        QFile::remove(data("Pending.txt"));
        if (!firstSave)
            m_folder.writeFile("Data/Pending.txt", pendingBefore);
        crashAfter([&] {
            QString failure;
            {
                AppendTransaction save(journal());
                if (!save.append(data("Export.txt"), "a\r\n", failure) ||
                    !save.append(data("Reject.txt"), "r\r\n", failure) ||
                    !save.append(data("Archive.txt"), "x\r\n", failure) ||
                    !save.append(data("Pending.txt"), "p\n", failure) || !save.sync(failure))
                    ::_exit(1);
                save.finishLeavingFlush();
            }
            AppendTransaction cleared(journal());
            if (!cleared.append(data("Pending.txt"), "cleared\n", failure) ||
                !cleared.sync(failure))
                ::_exit(1);
            cleared.finishLeavingFlush();
            ::_exit(0);
        });
        ASSERT_NO_FATAL_FAILURE(
            writeJournal(asWrittenBeforeChecks(m_folder.readFile("Unit.journal"))));
        ASSERT_TRUE(QFile::rename(data("Export.txt"), m_folder.filePath("Imported.txt")));

        const JournalReplay replay = rollBackInterruptedAppends(earlierWriter());

        EXPECT_EQ(m_folder.readFile("Data/Reject.txt"), "r0\r\nr\r\n");
        EXPECT_EQ(m_folder.readFile("Data/Archive.txt"), "x0\r\nx\r\n");
        EXPECT_EQ(m_folder.readFile("Data/Pending.txt"), pendingBefore + "p\ncleared\n");
        EXPECT_FALSE(QFile::exists(data("Export.txt")));
        EXPECT_TRUE(QFile::exists(m_folder.filePath("Unit.journal")));
        const QString linesFile = m_folder.filePath("Unit-lines-for-Export.txt");
        EXPECT_TRUE(replay.unsettled.contains(data("Export.txt")) &&
                    replay.unsettled.contains(linesFile + " holds those lines") &&
                    replay.unsettled.contains("may hold some or all of them already"))
            << replay.unsettled.toStdString();
        EXPECT_EQ(m_folder.readFile("Unit-lines-for-Export.txt"), "a\r\n");
        QFile::remove(linesFile);
        QFile::remove(m_folder.filePath("Imported.txt"));
    }
}

// A journal of this version's form that an earlier version set aside unreplayed, as one that reads
// the version line as damage does after a downgrade: found beside the journal, its payroll file's
// committed lines are given once in a lines file, to be compared with the file, which holds them
// (the save wrote them before the kill) or lacks them (a power cut took them); the archive copy's
// are not. Said once: a later look finds its lines given.
TEST_F(AppendReplayEarlierTest, AJournalAnEarlierVersionSetAsideIsSaidWithItsLines) {
    const QString aside = "Unit-not-replayed-20261201-101010.journal";
    for (const bool reachedTheFile : {true, false}) {
        SCOPED_TRACE(reachedTheFile ? "the lines reached the file" : "a power cut took them");
        QFile::remove(m_folder.filePath(aside));
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        m_folder.writeFile("Data/Archive.txt", "x0\r\n");
        crashAfter([&] {
            AppendTransaction unit(journal());
            QString failure;
            ::_exit(unit.append(data("Export.txt"), "a\r\n", failure, FileRole::Payroll) &&
                            unit.append(data("Archive.txt"), "x\r\n", failure, FileRole::Archive) &&
                            unit.sync(failure)
                        ? 0
                        : 1);
        });
        ASSERT_TRUE(QFile::rename(m_folder.filePath("Unit.journal"), m_folder.filePath(aside)));
        if (!reachedTheFile)
            m_folder.writeFile("Data/Export.txt", "old\r\n");
        const QString linesFile =
            m_folder.filePath("Unit-not-replayed-20261201-101010-lines-for-Export.txt");

        const QStringList notices = earlierSetAsideNotices(earlierWriter());

        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(
            notices.first().contains(m_folder.filePath(aside)) &&
            notices.first().contains(linesFile + " holds the lines for " + data("Export.txt")) &&
            notices.first().contains("may hold some or all of them already") &&
            !notices.first().contains("Archive.txt"))
            << notices.first().toStdString();
        EXPECT_EQ(m_folder.readFile(QFileInfo(linesFile).fileName()), "a\r\n");
        EXPECT_TRUE(earlierSetAsideNotices(earlierWriter()).isEmpty());
        QFile::remove(linesFile);
    }
}

} // namespace
} // namespace kl::platform::journal
