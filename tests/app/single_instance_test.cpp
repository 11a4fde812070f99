#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include "support/generous_wait.h"
#include "support/temp_program_folder.h"

namespace {

// Every file of a folder with its size and modification time, to show that nothing changed.
QStringList folderSnapshot(const QString& path) {
    QStringList entries;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << info.filePath() + ' ' + QString::number(info.size()) + ' ' +
                       QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

// True when a file of that name is anywhere in the folder.
bool holdsFile(const QString& path, const QString& name) {
    return QDirIterator(path, {name}, QDir::Files, QDirIterator::Subdirectories).hasNext();
}

TEST(SingleInstance, SecondCopyExitsAtOnceAndLeavesTheFirstAndItsFilesAlone) {
    kl::test::TempProgramFolder folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRELINK_HOME", folder.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(KESTRELINK_EXECUTABLE, {});
    ASSERT_TRUE(first.waitForStarted(kl::test::GenerousWaitMs));
    // The first copy has finished starting once it holds the lock and has saved its settings,
    // its keys and, last, the last-run file.
    ASSERT_TRUE(kl::test::waitGenerously([&] {
        return QFileInfo::exists(folder.filePath(".kestrelink.lock")) &&
               holdsFile(folder.path(), "KVDClock.ini") &&
               holdsFile(folder.path(), "KVDClockKeys.ini") &&
               holdsFile(folder.path(), "AAA_LastRun.TXT");
    }));
    const QStringList before = folderSnapshot(folder.path());

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(KESTRELINK_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(kl::test::GenerousWaitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(folderSnapshot(folder.path()), before);

    first.terminate();
    first.waitForFinished(kl::test::GenerousWaitMs);
}

} // namespace
