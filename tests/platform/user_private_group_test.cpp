#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/user_private_group.h"

namespace kl::platform {
namespace {

// clerk (uid 4321) and colleague (4322), each with a private group of the same id.
const QList<UserEntry> Users = {{"root", 0, 0}, {"clerk", 4321, 4321}, {"colleague", 4322, 4322}};

// A group is the clerk's alone only when every way into it leads to the clerk: each of its
// entries in the group database (a group id may have several) and each user whose primary
// group it is.
TEST(UserPrivateGroup, EveryEntryOfTheGroupIdAndEveryPrimaryMemberCounts) {
    const struct {
        const char* name;
        gid_t gid;
        QList<GroupEntry> groups;
        QList<UserEntry> extraUsers;
        bool privateGroup;
    } cases[] = {
        {"the clerk's private group", 4321, {{4321, {}}}, {}, true},
        {"a group listing the clerk alone", 4500, {{4500, {"clerk"}}}, {}, true},
        {"a second entry of the id listing colleague",
         4500,
         {{4500, {"clerk"}}, {4500, {"colleague"}}},
         {},
         false},
        {"a second entry of the private group's id listing colleague",
         4321,
         {{4321, {}}, {4321, {"colleague"}}},
         {},
         false},
        {"a group listing the clerk and colleague",
         4500,
         {{4500, {"clerk", "colleague"}}},
         {},
         false},
        {"another user's primary group though it lists the clerk",
         4500,
         {{4500, {"clerk"}}},
         {{"temp", 4600, 4500}},
         false},
        {"a name no user has", 4500, {{4500, {"clerk", "departed"}}}, {}, false},
        {"a group of no member", 4500, {{4500, {}}}, {}, false},
        {"a group no entry names", 4500, {{4501, {"clerk"}}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPrivateGroupOf(c.gid, 4321, {c.groups, Users + c.extraUsers}), c.privateGroup);
    }
}

// A machine's account files, as a test writes them in a folder of its own; each is left out
// when null.
struct AccountFiles {
    const char* nameServiceSwitch = "passwd: files\ngroup: files\ngshadow: files\n";
    const char* passwd = "root:x:0:0:root:/root:/bin/sh\nclerk:x:4321:4321::/home/clerk:/bin/sh\n"
                         "colleague:x:4322:4322::/home/colleague:/bin/sh\n";
    const char* group = "root:x:0:\nclerk:x:4321:\ncolleague:x:4322:\n";
    const char* gshadow = "root:*::\nclerk:!::\ncolleague:!::\n";
    // The C library that reads them: since 2.33 the GNU one uses the last line naming a
    // database.
    const char* cLibraryVersion = "2.36";

    AccountSources writtenIn(const QTemporaryDir& folder) const {
        const AccountSources sources{folder.filePath("nsswitch.conf"), folder.filePath("passwd"),
                                     folder.filePath("group"), folder.filePath("gshadow"),
                                     cLibraryVersion};
        const std::pair<QString, const char*> files[] = {
            {sources.nameServiceSwitch, nameServiceSwitch},
            {sources.passwd, passwd},
            {sources.group, group},
            {sources.gshadow, gshadow}};
        for (const auto& [path, text] : files) {
            QFile file(path);
            if (text && file.open(QIODevice::WriteOnly))
                file.write(text);
        }
        return sources;
    }
};

// The clerk's private group is the clerk's alone only where every way into it can be seen: the
// shadow group file's members and administrators and a group password count, and a database
// also read from a source that lists no one whole (or a file that cannot be read) may hold
// someone unseen.
TEST(UserPrivateGroup, OnlyWhatTheAccountFilesListWholeCounts) {
    const struct {
        const char* name;
        AccountFiles files;
        bool privateGroup;
        const char* unlisted;
    } cases[] = {
        {"the files as a user private group leaves them", {}, true, ""},
        {"no shadow group file", {.gshadow = nullptr}, true, ""},
        {"a member listed only in the shadow group file",
         {.gshadow = "clerk:!::colleague\ncolleague:!::\n"},
         false,
         ""},
        {"an administrator of the group in the shadow group file",
         {.gshadow = "clerk:!:colleague:\n"},
         false,
         ""},
        {"a group password", {.gshadow = "clerk:$6$salt$5Zq1o0kqK3l1xYgGk2zO0.:::\n"}, false, ""},
        {"actions and comments in nsswitch.conf",
         {.nameServiceSwitch = "passwd: files # sss\ngroup: files [NOTFOUND=return]\n"
                               "gshadow: files\n"},
         true,
         ""},
        {"groups also read from a directory service",
         {.nameServiceSwitch = "passwd: files\ngroup: files sss\ngshadow: files\n"},
         false,
         "the group database is also read from sss, which does not list every entry"},
        {"users brought in from NIS",
         {.nameServiceSwitch = "passwd: compat\ngroup: files\ngshadow: files\n",
          .passwd = "clerk:x:4321:4321::/home/clerk:/bin/sh\n+::::::\n"},
         false,
         "brings in entries of NIS"},
        {"groups named twice, the line used also naming a directory service",
         {.nameServiceSwitch = "passwd: files\ngroup: files\ngshadow: files\ngroup: files sss\n"},
         false,
         "the group database is also read from sss, which does not list every entry"},
        {"users named twice, the line used naming the files alone",
         {.nameServiceSwitch = "passwd: files sss\ngroup: files\ngshadow: files\npasswd: files\n"},
         true,
         ""},
        {"groups named twice for a C library that does not say which line it uses",
         {.nameServiceSwitch = "passwd: files\ngroup: files\ngshadow: files\ngroup: files\n",
          .cLibraryVersion = ""},
         false,
         "names the group database on 2 lines, and which of them the C library uses cannot be "
         "told"},
        {"no source named for the shadow group database",
         {.nameServiceSwitch = "passwd: files\ngroup: files\n"},
         false,
         "does not say where the gshadow database is read from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        const GroupPrivacy privacy = groupPrivacyOf(4321, 4321, c.files.writtenIn(folder));
        EXPECT_EQ(privacy.privateGroup, c.privateGroup);
        EXPECT_TRUE(privacy.unlisted.contains(c.unlisted)) << privacy.unlisted.toStdString();
        EXPECT_EQ(privacy.unlisted.isEmpty(), QByteArray(c.unlisted).isEmpty());
    }
}

// A shadow group file the user may not read may list members of any group.
TEST(UserPrivateGroup, AShadowGroupFileThatCannotBeReadListsNoOneWhole) {
    const QTemporaryDir folder;
    const AccountSources sources = AccountFiles{.gshadow = nullptr}.writtenIn(folder);
    ASSERT_TRUE(QDir().mkdir(sources.gshadow));
    const GroupPrivacy privacy = groupPrivacyOf(4321, 4321, sources);
    EXPECT_FALSE(privacy.privateGroup);
    EXPECT_TRUE(privacy.unlisted.startsWith(sources.gshadow + " cannot be read"))
        << privacy.unlisted.toStdString();
}

} // namespace
} // namespace kl::platform
