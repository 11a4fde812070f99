#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include "platform/journal/append_journal.h"
#include "platform/journal/append_transaction.h"
#include "support/generous_wait.h"
#include "support/temp_program_folder.h"

namespace kl::platform::journal {

// What a unit run in its own process (append_unit_runner) came to: its exit code and what it
// printed.
struct RunnerResult {
    int exitCode = -1;
    bool killed = false;
    QString output;
};

// Runs the units appending "new\r\n" `times` over to each of `files`, `units` of them, in a
// process of their own with the flush stand-in preloaded, set by `fault`.
inline RunnerResult runUnit(const QString& journalPath, const QStringList& files,
                            const QMap<QString, QString>& fault, int times = 1, int units = 1) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", KL_FLUSH_FAULT_LIBRARY);
    for (auto it = fault.cbegin(); it != fault.cend(); ++it)
        environment.insert(it.key(), it.value());
    QProcess unit;
    unit.setProcessEnvironment(environment);
    unit.start(KL_APPEND_UNIT_RUNNER, {journalPath, files.join(':'), "new\r\n",
                                       QString::number(times), QString::number(units)});
    if (!unit.waitForFinished(test::GenerousWaitMs))
        return {};
    return {unit.exitCode(), unit.exitStatus() == QProcess::CrashExit,
            QString::fromLocal8Bit(unit.readAllStandardOutput())};
}

// A writer whose files are in the folder's "Data", with its journal "Unit.journal" beside that
// folder, and the notes its replays said.
class AppendJournalFixture : public ::testing::Test {
protected:
    AppendJournal journal() {
        return {m_folder.filePath("Unit.journal"), filesInFolders({m_folder.filePath("Data")}),
                [this](const QString& note) {
                    m_notes << note;
                }};
    }
    QString data(const QString& name) const { return m_folder.filePath("Data/" + name); }

    // Puts `text` in the journal as the program writes one: its user's, mode 0600.
    void writeJournal(const QByteArray& text) {
        m_folder.writeFile("Unit.journal", text);
        ASSERT_TRUE(QFile::setPermissions(m_folder.filePath("Unit.journal"),
                                          QFile::ReadOwner | QFile::WriteOwner));
    }

    // `journal` with `to` in place of `from` in every line of a record that holds it, each line
    // with its check made anew: records as a writer would have written them naming what `to`
    // names, not damaged ones.
    static QByteArray withRecordsNaming(const QByteArray& journal, const QByteArray& from,
                                        const QByteArray& to) {
        QList<QByteArray> lines = journal.split('\n');
        for (QByteArray& line : lines) {
            const qsizetype check = line.lastIndexOf(QByteArray(" ") + CheckMark);
            if (line.contains(from) && check > 0)
                line = checkedLine(line.left(check).replace(from, to)).chopped(1);
        }
        return lines.join('\n');
    }

    // The journals a replay set aside, by name.
    QStringList setAsideJournals() const {
        return QDir(m_folder.path()).entryList({"Unit-not-replayed-*.journal"});
    }
    // Forgets what earlier replays said and set aside, for the next case of a table.
    void forgetEarlierReplays() {
        m_notes.clear();
        for (const QString& aside : setAsideJournals())
            QFile::remove(m_folder.filePath(aside));
    }

    // Runs `work` in a child process, which it ends by dying without cleaning up, as a
    // killed program does.
    static void crashAfter(const std::function<void()>& work) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            work();
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }

    test::TempProgramFolder m_folder;
    QStringList m_notes;
};

} // namespace kl::platform::journal
