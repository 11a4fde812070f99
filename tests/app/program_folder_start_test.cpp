#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "program_folder_starts.h"

namespace {

using kl::test::environmentWith;
using kl::test::makeFolder;
using kl::test::modeOf;
using kl::test::Start;
using kl::test::startProgram;

TEST(ProgramFolderStart, AFreshStartUnderAGroupWritableUmaskLeavesNothingOthersCanWrite) {
    QTemporaryDir root;
    const QString dataHome = root.filePath("home/.local/share");
    const Start start = startProgram("002", environmentWith("XDG_DATA_HOME", dataHome));
    ASSERT_EQ(start.exitCode, 7) << start.standardError.toStdString();

    const QString folder = dataHome + "/kestrelink";
    EXPECT_EQ(modeOf(folder), 0700u);
    for (const char* privateFile : {"KVDClock.ini", "KVDClockKeys.ini"})
        EXPECT_EQ(modeOf(folder + '/' + privateFile), 0600u) << privateFile;
    EXPECT_EQ(modeOf(folder + "/Logs"), 0700u);
    QDirIterator made(root.filePath("home"), QDir::AllEntries | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    int entries = 0;
    while (made.hasNext()) {
        const QString path = made.next();
        ++entries;
        EXPECT_EQ(modeOf(path) & 022, 0u) << path.toStdString();
    }
    EXPECT_GT(entries, 8);
}

TEST(ProgramFolderStart, AProgramFolderOfAnotherUserIsRefusedAndLeftAlone) {
    QTemporaryDir home;
    ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), 65534, 65534), 0);
    const Start start = startProgram("022", environmentWith("KESTRELINK_HOME", home.path()));
    EXPECT_EQ(start.exitCode, 3);
    EXPECT_TRUE(start.standardError.contains("belongs to another user"))
        << start.standardError.toStdString();
    EXPECT_TRUE(
        QDir(home.path())
            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    ::chown(QFile::encodeName(home.path()).constData(), ::geteuid(), ::getegid());
}

// A program folder others can write may hold settings they put there: the start refuses it,
// naming the folder and the fix, and changes nothing until the user has made it private;
// then the next start goes on.
TEST(ProgramFolderStart, AProgramFolderOthersCanWriteIsRefusedUntilTheUserMakesItPrivate) {
    QTemporaryDir home;
    const QByteArray encoded = QFile::encodeName(home.path());
    ASSERT_EQ(::chmod(encoded.constData(), 0777), 0);
    const Start refused = startProgram("022", environmentWith("KESTRELINK_HOME", home.path()));
    EXPECT_EQ(refused.exitCode, 1) << refused.standardError.toStdString();
    EXPECT_TRUE(refused.standardError.contains("Refused the program folder " + home.path() +
                                               ": group or others can write in it (mode 0777)") &&
                refused.standardError.contains("chmod go-w '" + home.path() + "'"))
        << refused.standardError.toStdString();
    EXPECT_EQ(modeOf(home.path()), 0777u);
    EXPECT_FALSE(QFile::exists(home.filePath("KVDClock.ini")));

    ASSERT_EQ(::chmod(encoded.constData(), 0755), 0);
    const Start start = startProgram("022", environmentWith("KESTRELINK_HOME", home.path()));
    EXPECT_EQ(start.exitCode, 7) << start.standardError.toStdString();
}

// A kill between a replacement's write and its rename leaves the temporary file beside its
// target, named by the program's own marker. The next start removes those of its own files
// older than itself, says each in the run log, and touches nothing else: not a link named like
// one, not another program's file, not a copy the user named alike, not one changed after the
// start began (a replacement still under way).
TEST(ProgramFolderStart, TemporaryFilesOfInterruptedReplacementsAreRemoved) {
    QTemporaryDir home;
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    const QProcessEnvironment env = environmentWith("KESTRELINK_HOME", home.path());
    ASSERT_EQ(startProgram("022", env).exitCode, 7);
    QFile settings(home.filePath("KVDClock.ini"));
    ASSERT_TRUE(settings.open(QIODevice::ReadWrite));
    const QByteArray text = settings.readAll().replace(
        "[DATA]\r\n", "[DATA]\r\nClockImportExportDir0=" + QFile::encodeName(data.path()) + "\r\n");
    settings.resize(0);
    settings.write(text);
    settings.close();

    // Made an hour before the start, or an hour after it.
    const auto plant = [](const QString& path, int hoursFromNow = -1) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("left over");
        file.close();
        const timespec changed{::time(nullptr) + hoursFromNow * 3600, 0};
        const timespec times[2] = {changed, changed};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const QStringList removed = {home.filePath("PendingClockings_1-1.txt.kestrelink-tmp-Ab3dE9"),
                                 home.filePath("KVDClock.ini.kestrelink-tmp-q1W2e3"),
                                 home.filePath("SaveInProgress.journal.kestrelink-tmp-J0u7n1"),
                                 home.filePath("UploadsGiven.txt.kestrelink-tmp-G1v2N3"),
                                 data.filePath("KTRLNK.TMP.kestrelink-tmp-x7Y8z9"),
                                 data.filePath("CMD_STATUS.TXT.kestrelink-tmp-aaaaaa")};
    const QStringList kept = {home.filePath("PendingClockings_1-1.txt.Ab3dE9"),
                              home.filePath("KVDClock.ini.q1W2e3"),
                              home.filePath("KVDClock.ini.kestrelink-tmp-q1W2"),
                              home.filePath("Notes.txt.kestrelink-tmp-Ab3dE9"),
                              data.filePath("payroll.csv.kestrelink-tmp-Ab3dE9"),
                              data.filePath("CMD_STATUS.TXT.aaaaaa")};
    for (const QString& path : removed + kept)
        plant(path);
    const QString underWay = home.filePath("KVDClockKeys.ini.kestrelink-tmp-Zz9Zz9");
    plant(underWay, 1);
    const QString outside = elsewhere.filePath("target");
    plant(outside);
    const QString link = home.filePath("PendingClockings_2-1.txt.kestrelink-tmp-Link00");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);

    const Start start = startProgram("022", env);
    EXPECT_EQ(start.exitCode, 7) << start.standardError.toStdString();
    QFile errors(data.filePath("ERROR.TXT"));
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    const QString said = QString::fromLatin1(errors.readAll());
    for (const QString& path : removed) {
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_TRUE(said.contains("Removed " + path + ": a replacement that was interrupted"))
            << said.toStdString();
    }
    for (const QString& path : kept + QStringList{underWay, outside})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// An older installation left the folders in the program folder open to the group, the
// program folder and its keys private: the start takes everyone else's write permission off the
// whole tree, refuses a settings file a group member swapped in and says both where the
// calling program and the user look, without reading or running anything.
TEST(ProgramFolderStart, AGroupWritableTreeIsRepairedAndAPlantedSettingsFileRefused) {
    QTemporaryDir home;
    QTemporaryDir theirs;
    const QProcessEnvironment env = environmentWith("KESTRELINK_HOME", home.path());
    ASSERT_EQ(startProgram("022", env).exitCode, 7);
    const QString settings = home.filePath("KVDClock.ini");
    QFile::remove(settings);
    QFile planted(settings);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("[DATA]\r\nClockImportExportDir0=" + QFile::encodeName(theirs.path()) + "\r\n");
    planted.close();
    ASSERT_EQ(::chown(QFile::encodeName(settings).constData(), 12345, 12345), 0);
    QDirIterator tree(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (tree.hasNext()) {
        const QString path = tree.next();
        if (path != settings && !path.endsWith("/KVDClockKeys.ini"))
            ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0775 : 0664);
    }

    const Start start = startProgram("002", env);

    EXPECT_EQ(start.exitCode, 1) << start.standardError.toStdString();
    EXPECT_TRUE(
        start.standardError.contains("Refused " + settings + ": it belongs to another user"))
        << start.standardError.toStdString();
    QFile errors(home.filePath("ERROR.TXT"));
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    const QString said = QString::fromLatin1(errors.readAll());
    EXPECT_TRUE(said.contains("Refused " + settings + ": it belongs to another user"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("could be written by other users")) << said.toStdString();
    EXPECT_TRUE(
        QDir(theirs.path())
            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    QDirIterator repaired(home.path(),
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
    while (repaired.hasNext()) {
        const QString path = repaired.next();
        if (path != settings) {
            EXPECT_EQ(modeOf(path) & 022, 0u) << path.toStdString();
        }
    }
    EXPECT_EQ(modeOf(home.path()) & 022, 0u);
}

// KVDClock.ini written by this version notes its keys: without its key file the start is
// refused with exit code 1, and neither file is written.
TEST(ProgramFolderStart, ALostKeyFileRefusesTheStartAndWritesNothing) {
    QTemporaryDir home;
    const QProcessEnvironment env = environmentWith("KESTRELINK_HOME", home.path());
    ASSERT_EQ(startProgram("022", env).exitCode, 7);
    ASSERT_TRUE(QFile::remove(home.filePath("KVDClockKeys.ini")));
    QFile settings(home.filePath("KVDClock.ini"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray before = settings.readAll();
    settings.close();

    const Start start = startProgram("022", env);

    EXPECT_EQ(start.exitCode, 1);
    EXPECT_TRUE(start.standardError.contains("KVDClockKeys.ini is missing"))
        << start.standardError.toStdString();
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), before);
    EXPECT_FALSE(QFile::exists(home.filePath("KVDClockKeys.ini")));
}

// A link on the way to the program folder that lies in a folder others may rename in could be
// pointed elsewhere by them at any moment: the start refuses it and writes nothing through it,
// not the lock and not the run files that say the refusal; standard error says it.
TEST(ProgramFolderStart, AStartRefusingASwappableLinkWritesNothingThroughIt) {
    QTemporaryDir root;
    const QString share = root.filePath("share");
    const QString target = root.filePath("target");
    makeFolder(share, ::geteuid(), ::getegid(), 0777);
    makeFolder(target, ::geteuid(), ::getegid(), 0700);
    const QString link = share + "/kestrelink";
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0);

    const Start start = startProgram("022", environmentWith("KESTRELINK_HOME", link));

    EXPECT_EQ(start.exitCode, 1) << start.standardError.toStdString();
    EXPECT_TRUE(
        start.standardError.contains("Refused the folder " + share + " above the program folder"))
        << start.standardError.toStdString();
    EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot));
}

} // namespace
