#include <sched.h>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/io/serial_port_holders.h"
#include "platform/own_file.h"
#include "support/named_sleeper.h"
#include "support/planted_files.h"

namespace kl::platform::io {
namespace {

// The user database's "nobody", whose primary group is the only one it lists them in.
constexpr uid_t Nobody = test::OtherUser;
// Ids the user database gives no name: a device's group that lists nobody, and users who hold
// only what their processes are given.
constexpr gid_t DeviceGroup = 4242;
constexpr uid_t Caller = 4243;
constexpr uid_t SomeoneElse = 4244;

// A stand-in for a serial device: a plain file of `owner`'s and `group`'s with `mode` and, where
// `acl` is not empty, the ACL entries setfacl -m sets from it.
QString makeDevice(const QDir& folder, uid_t owner, gid_t group, mode_t mode, const QString& acl) {
    const QString device = folder.filePath("ttyKL0");
    QFile file(device);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray path = QFile::encodeName(device);
    EXPECT_EQ(::chown(path.constData(), owner, group), 0);
    EXPECT_EQ(::chmod(path.constData(), mode), 0);
    if (!acl.isEmpty()) {
        EXPECT_EQ(QProcess::execute("setfacl", {"-m", acl, device}), 0)
            << "setfacl " << acl.toStdString();
    }
    return device;
}

// A lock file naming `pid`, as a process opening files as `writer` and `group` makes it.
void writeLock(const QString& lockFile, uid_t writer, gid_t group, pid_t pid) {
    QFile file(lockFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(pid).rightJustified(10) + "\n");
    file.close();
    ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), writer, group), 0);
}

// A lock file holds the port as the kernel would let its writer open the device: root; a user
// by the device's ACL where it has one, else by its mode and the groups the user database gives
// them; or the process the lock file names, running as its writer, by the effective user and
// groups it opens files with (a `cu` run setgid to the device's group). A writer the device keeps
// out is passed over and said, whatever the process it names: another user's, a program the
// writer started that runs as root, or the writer's own without the device's group.
TEST(SerialPortHolders, ALockFileHoldsThePortWhenTheDeviceLetsItsWriterIn) {
    const test::NamedSleeper rootsProcess("holder");
    const test::NamedSleeper setgidHelper("cu",
                                          test::SleeperIds{Caller, Caller, Caller, DeviceGroup});
    const test::NamedSleeper helperInTheGroup(
        "cu", test::SleeperIds{Caller, Caller, Caller, Caller, {DeviceGroup}});
    const test::NamedSleeper helperOutsideTheGroup(
        "cu", test::SleeperIds{Caller, Caller, Caller, Caller});
    const test::NamedSleeper setuidRootProgram("su", test::SleeperIds{Caller, 0, Caller, Caller});
    const test::NamedSleeper othersInTheGroup(
        "cu", test::SleeperIds{SomeoneElse, SomeoneElse, SomeoneElse, SomeoneElse, {DeviceGroup}});
    for (const test::NamedSleeper* process :
         {&rootsProcess, &setgidHelper, &helperInTheGroup, &helperOutsideTheGroup,
          &setuidRootProgram, &othersInTheGroup})
        ASSERT_TRUE(process->ready());
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* acl;
        uid_t writer;
        const test::NamedSleeper& names;
        bool holds;
    } cases[] = {
        {"root's", 0, 0, 0600, "", 0, rootsProcess, true},
        {"of the device's owner", Nobody, 0, 0600, "", Nobody, rootsProcess, true},
        {"of the device's owner, whom the owner's bits keep out", Nobody, Nobody, 0066, "", Nobody,
         rootsProcess, false},
        {"of a user in the device's group", 0, Nobody, 0660, "", Nobody, rootsProcess, true},
        {"of a user outside the device's group", 0, DeviceGroup, 0660, "", Nobody, rootsProcess,
         false},
        {"of a user a named-user entry lets in", 0, 0, 0600, "u:65534:rw", Nobody, rootsProcess,
         true},
        {"of a user whose named-user entry the mask cuts", 0, 0, 0600, "u:65534:rw,m::r", Nobody,
         rootsProcess, false},
        {"of a user a named-group entry lets in", 0, 0, 0600, "g:65534:rw", Nobody, rootsProcess,
         true},
        {"of a user an entry keeps out whom the others' bits let in", 0, 0, 0666, "u:65534:-",
         Nobody, rootsProcess, false},
        {"naming the writer's setgid helper of the device's group", 0, DeviceGroup, 0660, "",
         Caller, setgidHelper, true},
        {"naming the writer's process holding the device's group beside its own", 0, DeviceGroup,
         0660, "", Caller, helperInTheGroup, true},
        {"naming the writer's setgid helper a named-group entry lets in", 0, 0, 0600, "g:4242:rw",
         Caller, setgidHelper, true},
        {"naming the writer's process without the device's group", 0, DeviceGroup, 0660, "", Caller,
         helperOutsideTheGroup, false},
        {"naming a program the writer started that runs as root", 0, 0, 0600, "", Caller,
         setuidRootProgram, false},
        {"naming another user's process in the device's group", 0, DeviceGroup, 0660, "", Caller,
         othersInTheGroup, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        ASSERT_TRUE(QDir(folder.path()).mkdir("lock"));
        const QString device = makeDevice(QDir(folder.path()), c.owner, c.group, c.mode, c.acl);
        const QString lockFile = folder.filePath("lock/LCK..ttyKL0");
        writeLock(lockFile, c.writer, c.writer, c.names.pid());

        const LockFileReading reading = readLockFiles(device, folder.filePath("lock"));
        EXPECT_EQ(reading.holder.isEmpty(), !c.holds) << reading.holder.toStdString();
        const QString passedOver = QString("the lock file %1 is passed over: %2 left it, who may "
                                           "not open %3")
                                       .arg(lockFile, userText(c.writer), device);
        EXPECT_EQ(reading.passedOver.join('\n').toStdString(),
                  c.holds ? std::string() : passedOver.toStdString());
    }
}

// What readLockFiles says when run as `reader` in a mount namespace of its own whose /proc is
// mounted with `hidepid`, which hides every other user's processes from it: the holder, then a
// line per lock file passed over. The child says why where it cannot get there.
std::string readLockFilesWithProcessesHidden(const QString& device, const QString& lockFolder,
                                             uid_t reader, const char* hidepid) {
    int said[2];
    if (::pipe(said) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(said[0]);
        QByteArray text;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("proc", "/proc", "proc", 0, hidepid) != 0) {
            text = QByteArray("/proc cannot be mounted ") + hidepid + " in a namespace of its own";
        } else if (::setgroups(0, nullptr) != 0 || ::setresgid(reader, reader, reader) != 0 ||
                   ::setresuid(reader, reader, reader) != 0) {
            text = "cannot become the reader";
        } else {
            const LockFileReading reading = readLockFiles(device, lockFolder);
            text = (QStringList{reading.holder} + reading.passedOver).join('\n').toUtf8();
        }
        const bool written =
            ::write(said[1], text.constData(), std::size_t(text.size())) == ssize_t(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(said[1]);
    std::string text;
    char buffer[1024];
    for (ssize_t got = 1; got > 0;) {
        got = ::read(said[0], buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, std::size_t(got));
    }
    ::close(said[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

// Where /proc hides the process a lock file names (mounted hidepid=1, 2 or invisible), whether
// that process could open the device cannot be read, so the lock file holds the port when its
// writer may open it by what can be seen: the user database's groups, or the group the lock file
// was written with, which a process held (a setgid helper's lock file has the device's group).
// One whose writer neither lets in is passed over, as is one whose group the lock folder gave
// every file: a lock alone never lets someone the device keeps out block it. The words say the
// process cannot be read, how to let the program read it, and by which right the file is
// honoured or that none was seen, and how to remove it should no program use the port; never
// that the holder may not open the port.
TEST(SerialPortHolders, AProcessHiddenFromTheProgramIsSaidAsSuch) {
    const test::NamedSleeper setgidHelper("cu",
                                          test::SleeperIds{Caller, Caller, Caller, DeviceGroup});
    const test::NamedSleeper writerInTheGroup("cu", Nobody);
    ASSERT_TRUE(setgidHelper.ready());
    ASSERT_TRUE(writerInTheGroup.ready());
    const QString howToSee = QString("where /proc is mounted with hidepid, its gid= option naming "
                                     "a group of %1 lets this program read it")
                                 .arg(userText(SomeoneElse));
    const QString deviceGroup = QString("gid %1").arg(DeviceGroup);
    const QString callersGroup = QString("gid %1").arg(Caller);
    const struct {
        const char* name;
        gid_t deviceGroup;
        uid_t writer;
        gid_t lockGroup;
        bool lockFolderGivesItsGroup;
        const test::NamedSleeper& names;
        bool holds;
        // By which right the lock file is honoured, or why it is passed over, after the words
        // every such file has; "<device>" stands for the device.
        QString said;
    } cases[] = {
        {"naming the writer's setgid helper, written with the device's group", DeviceGroup, Caller,
         DeviceGroup, false, setgidHelper, true,
         QString("%1, who left it, wrote it with the group %2, which may open <device>; this "
                 "program cannot verify that lock, as the user database gives %1 no right to open "
                 "<device>, so it may be stale")
             .arg(userText(Caller), deviceGroup)},
        {"naming the writer's process, written with the writer's own group", DeviceGroup, Caller,
         Caller, false, setgidHelper, false,
         QString("neither the user database nor the group %1 it was written with gives %2, who "
                 "left it, a right to open it")
             .arg(callersGroup, userText(Caller))},
        {"written with the device's group that the lock folder gives every file", DeviceGroup,
         Caller, DeviceGroup, true, setgidHelper, false,
         QString("the user database gives %1, who left it, no right to open it (its group, %2, "
                 "is the one the lock folder gives every file)")
             .arg(userText(Caller), deviceGroup)},
        {"of a user in the device's group", Nobody, Nobody, Nobody, false, writerInTheGroup, true,
         QString("the user database lets %1, who left it, open <device>").arg(userText(Nobody))},
    };
    for (const char* hidepid : {"hidepid=1", "hidepid=2", "hidepid=invisible"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(hidepid) + ", " + c.name);
            const QTemporaryDir folder;
            ASSERT_TRUE(QFile::setPermissions(
                folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadOther | QFile::ExeOther));
            ASSERT_TRUE(QDir(folder.path()).mkdir("lock"));
            const QByteArray lockFolder = QFile::encodeName(folder.filePath("lock"));
            if (c.lockFolderGivesItsGroup) {
                ASSERT_EQ(::chown(lockFolder.constData(), 0, c.lockGroup), 0);
                ASSERT_EQ(::chmod(lockFolder.constData(), 02775), 0);
            }
            const QString device = makeDevice(QDir(folder.path()), 0, c.deviceGroup, 0660, "");
            const QString lockFile = folder.filePath("lock/LCK..ttyKL0");
            writeLock(lockFile, c.writer, c.lockGroup, c.names.pid());
            const QString pid = QString::number(c.names.pid());
            const QString words = QString(c.said).replace("<device>", device);

            const QString said =
                c.holds ? QString("process %1 (its entry in /proc cannot be read: %2) through its "
                                  "lock file %3, honoured as %4; if no program run by %5 uses the "
                                  "port, remove the lock file with: sudo rm -- '%3'")
                              .arg(pid, howToSee, lockFile, words, userText(c.writer))
                        : QString("\nthe lock file %1 is passed over: it names process %2, whose "
                                  "entry in /proc this program cannot read, so it cannot tell "
                                  "whether that process may open %3, and %4; %5")
                              .arg(lockFile, pid, device, words, howToSee);
            EXPECT_EQ(readLockFilesWithProcessesHidden(device, folder.filePath("lock"), SomeoneElse,
                                                       hidepid),
                      said.toStdString());
        }
    }
}

// A lock file honoured only by the group it was written with may be stale: a user since removed
// from the device's group, or one who gave the file that group some other way, may have left it,
// holding no process id or one /proc hides. It is said as a lock this program cannot verify, with
// whose it is, the file and a command that removes it, quoted for the shell whatever the lock
// folder is called.
TEST(SerialPortHolders, AStaleLockIsSaidAsOneTheProgramCannotVerify) {
    const test::NamedSleeper formerMembersProcess("cu", Caller);
    ASSERT_TRUE(formerMembersProcess.ready());
    const QString cannotVerify =
        QString("honoured as %1, who left it, wrote it with the group gid %2, which may open "
                "<device>; this program cannot verify that lock, as the user database gives %1 no "
                "right to open <device>, so it may be stale; if no program run by %1 uses the "
                "port, remove the lock file with: sudo ")
            .arg(userText(Caller))
            .arg(DeviceGroup);
    const struct {
        const char* name;
        QByteArray text;
        QString holder;
    } cases[] = {
        {"holding no process id", "minicom\n",
         "a process whose id cannot be read from its lock file <lock>, "},
        {"naming a process /proc hides", QByteArray::number(formerMembersProcess.pid()) + "\n",
         QString("process %1 (its entry in /proc cannot be read: where /proc is mounted with "
                 "hidepid, its gid= option naming a group of %2 lets this program read it) through "
                 "its lock file <lock>, ")
             .arg(formerMembersProcess.pid())
             .arg(userText(SomeoneElse))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::ReadOther |
                                                             QFile::ExeOther));
        const QString lockFolder = folder.filePath("the clocks' locks");
        ASSERT_TRUE(QDir().mkdir(lockFolder));
        const QString device = makeDevice(QDir(folder.path()), 0, DeviceGroup, 0660, "");
        const QString lockFile = lockFolder + "/LCK..ttyKL0";
        QFile file(lockFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), Caller, DeviceGroup), 0);

        const QString said = QString::fromStdString(
            readLockFilesWithProcessesHidden(device, lockFolder, SomeoneElse, "hidepid=2"));
        const QString command = "rm -- '" + folder.path() + "/the clocks'\\'' locks/LCK..ttyKL0'";
        EXPECT_EQ(said.toStdString(), QString(c.holder + cannotVerify + command)
                                          .replace("<device>", device)
                                          .replace("<lock>", lockFile)
                                          .toStdString());
        EXPECT_EQ(QProcess::execute("sh", {"-c", command}), 0);
        EXPECT_FALSE(QFile::exists(lockFile));
    }
}

} // namespace
} // namespace kl::platform::io
