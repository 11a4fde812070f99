// Starts on a site's folders as one of an office's users, whose accounts the test sets: which
// folders above the program folder others could rename in, and the fixes a refusal names.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "program_folder_starts.h"

namespace {

using kl::test::environmentWith;
using kl::test::makeFolder;
using kl::test::Start;

// The people of an office's machine, for starts made as one of them: clerk (uid 4321, with
// the private group 4321), colleague (4322, with 4322), the group office (4400), which holds
// both, the group desk (4500), whose first entry lists clerk alone and whose second, which an
// administrator added, lists colleague, and the group counter (4600), which /etc/group lists
// with clerk alone and /etc/gshadow with colleague too. A start runs in a mount namespace of
// its own, in which these are /etc/passwd, /etc/group, /etc/gshadow and /etc/nsswitch.conf, so
// the program sees the accounts a site's machine has, the shadow group file readable by clerk
// unless hidden.
class OfficeUsers {
public:
    static constexpr uid_t Clerk = 4321;
    static constexpr uid_t Colleague = 4322;
    static constexpr gid_t Office = 4400;
    static constexpr gid_t Desk = 4500;
    static constexpr gid_t Counter = 4600;

    OfficeUsers() {
        write("passwd", "root:x:0:0:root:/root:/bin/sh\n"
                        "clerk:x:4321:4321::/nonexistent:/bin/sh\n"
                        "colleague:x:4322:4322::/nonexistent:/bin/sh\n");
        write("group", "root:x:0:\nclerk:x:4321:\ncolleague:x:4322:\n"
                       "office:x:4400:clerk,colleague\ndesk:x:4500:clerk\n"
                       "desk-shared:x:4500:colleague\ncounter:x:4600:clerk\n");
        write("gshadow", "root:*::\nclerk:!::\ncolleague:!::\noffice:!::clerk,colleague\n"
                         "desk:!::clerk\ndesk-shared:!::colleague\ncounter:!::clerk,colleague\n");
        write("nsswitch.conf", "passwd: files systemd\ngroup: files systemd\ngshadow: files\n");
    }

    // As most systems keep it: root's, and no one else may read it.
    void hideShadowGroups() const {
        ASSERT_EQ(::chmod(QFile::encodeName(m_files.filePath("gshadow")).constData(), 0600), 0);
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
                                  "for file in passwd group gshadow nsswitch.conf; do\n"
                                  "  mount --bind \"$1/$file\" \"/etc/$file\"\n"
                                  "done\nshift\n"
                                  "exec setpriv --reuid=4321 --regid=4321 --init-groups -- \"$@\"",
                                  "sh", m_files.path()} +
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
        {"a home folder 0775 whose group lists another user in the shadow group file only",
         [](const QString& root) {
             makeFolder(root, OfficeUsers::Clerk, OfficeUsers::Counter, 0775);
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

// Where the shadow group file cannot be read, it may list anyone in the user's private group:
// a home folder open to that group is refused as any group's is, saying why, and its sticky bit
// lets the start go on.
TEST(ProgramFolderStart, AGroupWhoseShadowEntriesCannotBeReadIsNotTakenForTheUsersAlone) {
    if (!OfficeUsers::available())
        GTEST_SKIP() << "needs root, unshare and setpriv";
    const OfficeUsers users;
    users.hideShadowGroups();
    QTemporaryDir site;
    ASSERT_EQ(::chmod(QFile::encodeName(site.path()).constData(), 0755), 0);
    const QString home = site.filePath("clerk");
    makeFolder(home, OfficeUsers::Clerk, OfficeUsers::Clerk, 0775);
    makeFolder(home + "/kestrelink", OfficeUsers::Clerk, OfficeUsers::Clerk, 0700);

    const Start refused = users.startAsClerk(home + "/kestrelink");
    EXPECT_EQ(refused.exitCode, 1) << refused.standardError.toStdString();
    EXPECT_TRUE(refused.standardError.contains(
        "Refused the folder " + home +
        " above the program folder: group or others can write in it (mode 0775) (its group may "
        "hold others than you, who cannot all be seen: /etc/gshadow cannot be read"))
        << refused.standardError.toStdString();

    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 01775), 0);
    EXPECT_EQ(users.startAsClerk(home + "/kestrelink").exitCode, 7);
}

} // namespace
