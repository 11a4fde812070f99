#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/generous_wait.h"

namespace {

// A command-line start of the installed program, as cron makes it: no display, the umask
// `umask`, the program folder under `dataHome` (XDG_DATA_HOME) or at `home` (KESTRELINK_HOME).
struct Start {
    int exitCode = -1;
    QString standardError;
};

Start startProgram(const QString& umask, const QProcessEnvironment& env) {
    QProcess program;
    program.setProcessEnvironment(env);
    // A keyword the program does not know: the start sets up the program folder and the
    // settings, then ends without contacting any clock.
    program.start("/bin/sh", {"-c", "umask " + umask + " && exec \"$0\" NOSUCHKEYWORD",
                              KESTRELINK_EXECUTABLE});
    EXPECT_TRUE(program.waitForFinished(kl::test::GenerousWaitMs));
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardError())};
}

QProcessEnvironment environmentWith(const char* name, const QString& value) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* unset :
         {"KESTRELINK_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(unset);
    env.insert(name, value);
    return env;
}

mode_t modeOf(const QString& path) {
    struct stat state {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &state), 0) << path.toStdString();
    return state.st_mode & 07777;
}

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

// The people of an office's machine, for starts made as one of them: clerk (uid 4321, with
// the private group 4321), colleague (4322, with 4322), the group office (4400), which holds
// both, and the group desk (4500), whose first entry lists clerk alone and whose second,
// which an administrator added, lists colleague. A start runs in a mount namespace of its own,
// in which these are /etc/passwd and /etc/group, so the program sees the group list a site's
// machine has.
class OfficeUsers {
public:
    static constexpr uid_t Clerk = 4321;
    static constexpr uid_t Colleague = 4322;
    static constexpr gid_t Office = 4400;
    static constexpr gid_t Desk = 4500;

    OfficeUsers() {
        write("passwd", "root:x:0:0:root:/root:/bin/sh\n"
                        "clerk:x:4321:4321::/nonexistent:/bin/sh\n"
                        "colleague:x:4322:4322::/nonexistent:/bin/sh\n");
        write("group", "root:x:0:\nclerk:x:4321:\ncolleague:x:4322:\n"
                       "office:x:4400:clerk,colleague\ndesk:x:4500:clerk\n"
                       "desk-shared:x:4500:colleague\n");
    }

    // Mounting needs root: the suite runs as root; elsewhere the test cannot be made.
    static bool available() {
        return ::geteuid() == 0 && QProcess::execute("unshare", {"--mount", "true"}) == 0 &&
               !QStandardPaths::findExecutable("setpriv").isEmpty();
    }

    // Runs `command` as clerk, with clerk's groups, and `env`.
    Start asClerk(const QStringList& command, const QProcessEnvironment& env) const {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start("unshare",
                      QStringList{"--mount", "--", "sh", "-ec",
                                  "mount --bind \"$1\" /etc/passwd\n"
                                  "mount --bind \"$2\" /etc/group\nshift 2\n"
                                  "exec setpriv --reuid=4321 --regid=4321 --init-groups -- \"$@\"",
                                  "sh", m_files.filePath("passwd"), m_files.filePath("group")} +
                          command);
        EXPECT_TRUE(process.waitForFinished(kl::test::GenerousWaitMs));
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
    }

    // A start of the program as clerk, with the program folder `home`.
    Start startAsClerk(const QString& home) const {
        QProcessEnvironment env = environmentWith("KESTRELINK_HOME", home);
        env.insert("HOME", home);
        return asClerk(
            {"sh", "-c", "umask 022 && exec \"$0\" NOSUCHKEYWORD", KESTRELINK_EXECUTABLE}, env);
    }

private:
    void write(const char* name, const QByteArray& text) {
        QFile file(m_files.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), 0644), 0);
    }

    QTemporaryDir m_files;
};

// A folder at `path` with `owner`, `group` and `mode`.
void makeFolder(const QString& path, uid_t owner, gid_t group, mode_t mode) {
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    const QByteArray encoded = QFile::encodeName(path);
    ASSERT_EQ(::chown(encoded.constData(), owner, group), 0);
    ASSERT_EQ(::chmod(encoded.constData(), mode), 0);
}

// A link `root`/kestrelink, of this process's user, to a private folder of the clerk's beside
// `root`.
QString linkToAFolderOfTheClerks(const QString& root) {
    makeFolder(root + "-target", OfficeUsers::Clerk, OfficeUsers::Clerk, 0700);
    const QString link = root + "/kestrelink";
    EXPECT_EQ(::symlink(QFile::encodeName(root + "-target").constData(),
                        QFile::encodeName(link).constData()),
              0);
    return link;
}

// Who the fix a refusal names is for: the user, or the folder's owner (root here).
enum class FixBy { Nobody, User, Owner };

// The starts a site's folders lead to, as clerk: each refused start names the folder and
// fixes that work for it, run by the one they name: the sticky bit, which keeps everyone's
// access to the folder and lets each rename only their own entries, or a program folder of the
// user's own named in KESTRELINK_HOME. None takes access from others or asks the user for a
// chmod only the owner may run. A folder open to a group that holds no one but the user (a
// user private group) is the user's alone, as OpenSSH takes it on Debian.
TEST(ProgramFolderStart, ARefusedStartNamesFixesThatWorkForTheFolderItFound) {
    if (!OfficeUsers::available())
        GTEST_SKIP() << "needs root, unshare and setpriv";
    const OfficeUsers users;
    QTemporaryDir site;
    ASSERT_EQ(::chmod(QFile::encodeName(site.path()).constData(), 0755), 0);
    const QString privateHome = site.filePath("private");
    makeFolder(privateHome, OfficeUsers::Clerk, OfficeUsers::Clerk, 0700);
    const struct {
        const char* name;
        // Makes the folders; returns the program folder and the folder the refusal names.
        std::function<std::pair<QString, QString>(const QString& root)> make;
        int exitCode;
        FixBy stickyBitBy;
    } cases[] = {
        {"a group share of root, 2775",
         [](const QString& root) {
             makeFolder(root, 0, OfficeUsers::Office, 02775);
             makeFolder(root + "/kestrelink", OfficeUsers::Clerk, OfficeUsers::Clerk, 0700);
             return std::pair{root + "/kestrelink", root};
         },
         1, FixBy::Owner},
        {"a group share of root with its sticky bit, 3775",
         [](const QString& root) {
             makeFolder(root, 0, OfficeUsers::Office, 03775);
             makeFolder(root + "/kestrelink", OfficeUsers::Clerk, OfficeUsers::Clerk, 0700);
             return std::pair{root + "/kestrelink", QString()};
         },
         7, FixBy::Nobody},
        {"a home folder 0775 with a private group",
         [](const QString& root) {
             makeFolder(root, OfficeUsers::Clerk, OfficeUsers::Clerk, 0775);
             makeFolder(root + "/kestrelink", OfficeUsers::Clerk, OfficeUsers::Clerk, 0700);
             return std::pair{root + "/kestrelink", QString()};
         },
         7, FixBy::Nobody},
        {"a home folder 0775 with a shared group",
         [](const QString& root) {
             makeFolder(root, OfficeUsers::Clerk, OfficeUsers::Office, 0775);
             makeFolder(root + "/kestrelink", OfficeUsers::Clerk, OfficeUsers::Clerk, 0700);
             return std::pair{root + "/kestrelink", root};
         },
         1, FixBy::User},
        {"a home folder 0775 whose group has a second entry listing another user",
         [](const QString& root) {
             makeFolder(root, OfficeUsers::Clerk, OfficeUsers::Desk, 0775);
             makeFolder(root + "/kestrelink", OfficeUsers::Clerk, OfficeUsers::Clerk, 0700);
             return std::pair{root + "/kestrelink", root};
         },
         1, FixBy::User},
        {"a folder of another user above",
         [](const QString& root) {
             makeFolder(root, OfficeUsers::Colleague, OfficeUsers::Colleague, 0755);
             makeFolder(root + "/kestrelink", OfficeUsers::Clerk, OfficeUsers::Clerk, 0700);
             return std::pair{root + "/kestrelink", root};
         },
         1, FixBy::Nobody},
        {"a program folder of another user",
         [](const QString& root) {
             makeFolder(root, OfficeUsers::Colleague, OfficeUsers::Colleague, 0755);
             return std::pair{root, root};
         },
         3, FixBy::Nobody},
        {"a link of another user in a sticky folder",
         [](const QString& root) {
             makeFolder(root, 0, 0, 01777);
             const QString link = linkToAFolderOfTheClerks(root);
             EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
             return std::pair{link, link};
         },
         3, FixBy::Nobody},
        {"a link of root in a share of root others can write, 0777",
         [](const QString& root) {
             makeFolder(root, 0, 0, 0777);
             return std::pair{linkToAFolderOfTheClerks(root), root};
         },
         1, FixBy::Owner},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [home, named] = c.make(site.filePath(QString("case%1").arg(++number)));
        const Start start = users.startAsClerk(home);
        const std::string said = start.standardError.toStdString();
        ASSERT_EQ(start.exitCode, c.exitCode) << said;
        if (c.exitCode == 7)
            continue;
        EXPECT_TRUE(start.standardError.contains(named)) << said;
        EXPECT_TRUE(start.standardError.contains("KESTRELINK_HOME")) << said;
        EXPECT_FALSE(start.standardError.contains("chmod go-w")) << said;
        EXPECT_FALSE(start.standardError.contains("make them your own")) << said;
        EXPECT_FALSE(QFile::exists(home + "/KVDClock.ini"));

        // The other folder works at once.
        EXPECT_EQ(users.startAsClerk(privateHome).exitCode, 7);
        if (c.stickyBitBy == FixBy::Nobody)
            continue;
        const QString stickyBit = "chmod +t '" + named + "'";
        if (c.stickyBitBy == FixBy::User) {
            ASSERT_TRUE(start.standardError.contains("set its sticky bit: " + stickyBit)) << said;
            const Start fixed =
                users.asClerk({"chmod", "+t", named}, environmentWith("HOME", privateHome));
            ASSERT_EQ(fixed.exitCode, 0) << fixed.standardError.toStdString();
        } else {
            ASSERT_TRUE(start.standardError.contains("ask its owner, root (uid 0), to set its "
                                                     "sticky bit: sudo " +
                                                     stickyBit))
                << said;
            ASSERT_EQ(QProcess::execute("chmod", {"+t", named}), 0);
        }
        EXPECT_EQ(users.startAsClerk(home).exitCode, 7);
    }
}

} // namespace
