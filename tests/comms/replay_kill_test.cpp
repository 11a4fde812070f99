// A kill at every call the next start's replay makes on the files of a kept save journal: the
// clean run after it leaves every payroll, archive and pending file as a replay that was never
// killed does, each clocking once, also when the payroll file was away at the killed start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include "comms/command_line_exit.h"
#include "faulty_disk_site.h"

namespace kl::test {
namespace {

using model::DeviceFamily;

class ReplayKillTest : public FaultyDiskSite, public ::testing::WithParamInterface<DeviceFamily> {
protected:
    // The program folder's files as they are, by path.
    QMap<QString, QByteArray> everyFile() const {
        QMap<QString, QByteArray> files;
        QDirIterator found(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString path = found.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                files[path] = file.readAll();
        }
        return files;
    }

    // Puts `files` back, each into the very file it was read from where that still stands (a
    // journal notes its files by their inode), and removes the journals set aside since.
    static void putBack(const QMap<QString, QByteArray>& files) {
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const int fd = ::open(QFile::encodeName(it.key()).constData(),
                                  O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0) << it.key().toStdString();
            ASSERT_EQ(::write(fd, it.value().constData(), size_t(it.value().size())),
                      it.value().size());
            ::close(fd);
        }
    }
    void removeSetAside() const {
        for (const QString& aside : QDir(folder.path()).entryList({"*-not-replayed-*"}))
            QFile::remove(folder.filePath(aside));
    }

    // The files the journal notes, each cut back to its size before the save, as a power cut
    // leaves files whose flush never came.
    QStringList cutNotedFilesBack() const {
        QStringList paths;
        for (const QByteArray& line : folder.readFile("SaveInProgress.journal").split('\n')) {
            // A note's fields, before the check the line ends with: the file's role after its
            // identity, but in an undo's notes.
            const QList<QByteArray> fields = line.left(line.indexOf(" #")).split(' ');
            if ((fields.size() != 7 && fields.size() != 8) ||
                (fields[0] != "0" && fields[0] != "1"))
                continue;
            const QString path = QFile::decodeName(QByteArray::fromPercentEncoding(fields[4]));
            EXPECT_TRUE(QFile::resize(path, fields[1].toLongLong())) << path.toStdString();
            if (!paths.contains(path))
                paths << path;
        }
        return paths;
    }

    QProcessEnvironment programEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KESTRELINK_HOME", folder.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    // Runs a command that saves nothing, its start killed at call `when` of `call` on one of
    // `paths` when `call` is given; false when the program was not killed.
    bool runKilled(const QStringList& paths, const QString& call, int when) {
        QStringList arguments{"-f", "-qq", "-o", "/dev/null"};
        for (const QString& path : paths)
            arguments << "-P" << path;
        arguments << "-e"
                  << "trace=" + call << "-e"
                  << QString("inject=%1:signal=KILL:when=%2").arg(call).arg(when)
                  << KL_KESTRELINK_PATH << "RESET_LOGO";
        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start("strace", arguments);
        EXPECT_TRUE(program.waitForFinished(GenerousWaitMs));
        // strace ends by the signal that killed the program.
        return program.exitStatus() == QProcess::CrashExit;
    }
    void runClean() {
        QProcess program;
        program.setProcessEnvironment(programEnvironment());
        program.start(KL_KESTRELINK_PATH, {"RESET_LOGO"});
        EXPECT_TRUE(program.waitForFinished(GenerousWaitMs));
    }
    // The payroll, archive and pending files.
    QMap<QString, QByteArray> savedFiles() const {
        QMap<QString, QByteArray> saved;
        const QMap<QString, QByteArray> files = everyFile();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it.key().contains("Transactions") || it.key().contains("PendingClockings_"))
                saved[it.key()] = it.value();
        }
        return saved;
    }
};

// A download whose payroll flush failed keeps its journal, and a power cut takes from every
// file what the journal holds. The next start is killed at each call of each kind it makes on
// those files, their folders or the journal, in turn, with the payroll file there or renamed
// away by an import (and put back after the kill): the clean run after it leaves the files as
// a start never killed does, with each line once.
TEST_P(ReplayKillTest, AKillAtAnyCallOfTheReplayLeavesEveryFileWholeAfterTheNextRun) {
    ASSERT_NO_FATAL_FAILURE(addClock(GetParam()));
    ASSERT_EQ(runProgram("*/Data/Transactions.txt"), comms::CommandLineExit::CommandFailed)
        << stderrText.toStdString();
    ASSERT_TRUE(journalKept());
    QStringList paths = cutNotedFilesBack();
    ASSERT_FALSE(paths.isEmpty());
    const QString journal = folder.filePath("SaveInProgress.journal");
    const QString exportFile = folder.filePath("Data/Transactions.txt");
    for (const QString& path : QStringList(paths))
        paths << QFileInfo(path).absolutePath();
    paths << journal << folder.filePath("Data/Imported.txt");
    paths.removeDuplicates();
    const QMap<QString, QByteArray> cut = everyFile();

    runClean();
    ASSERT_FALSE(journalKept());
    const QMap<QString, QByteArray> whole = savedFiles();
    for (const QByteArray& file : whole) {
        QStringList lines = QString::fromLatin1(file).split("\r\n");
        lines.removeAll(QString());
        expectEachOnce(lines);
    }
    // The power cut took from the files what the replay completes.
    bool completed = false;
    for (auto it = whole.cbegin(); it != whole.cend(); ++it)
        completed = completed || cut.value(it.key()) != it.value();
    ASSERT_TRUE(completed);

    int kills = 0;
    for (const bool away : {false, true}) {
        for (const char* call : {"openat", "read", "pread64", "lseek", "write", "ftruncate",
                                 "fdatasync", "fsync", "close", "unlink", "renameat2", "statx"}) {
            for (int when = 1;; ++when) {
                SCOPED_TRACE(QString("%1 %2 of %3")
                                 .arg(away ? "away" : "there")
                                 .arg(when)
                                 .arg(call)
                                 .toStdString());
                removeSetAside();
                ASSERT_NO_FATAL_FAILURE(putBack(cut));
                if (away) {
                    ASSERT_TRUE(QFile::rename(exportFile, folder.filePath("Data/Imported.txt")));
                }
                const bool killed = runKilled(paths, call, when);
                if (away) {
                    ASSERT_TRUE(QFile::rename(folder.filePath("Data/Imported.txt"), exportFile));
                }
                if (!killed)
                    break;
                ++kills;
                runClean();
                EXPECT_FALSE(journalKept());
                EXPECT_TRUE(QDir(folder.path()).entryList({"*-not-replayed-*"}).isEmpty());
                if (savedFiles() != whole) {
                    ADD_FAILURE() << "the files differ from a replay never killed";
                    return;
                }
            }
        }
    }
    EXPECT_GT(kills, 20);
}

// The legacy clock, and the R7 series, whose download goes page by page.
INSTANTIATE_TEST_SUITE_P(LegacyAndPaging, ReplayKillTest,
                         ::testing::Values(DeviceFamily::Legacy, DeviceFamily::R7));

} // namespace
} // namespace kl::test
