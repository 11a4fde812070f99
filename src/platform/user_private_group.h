#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QList>

namespace kl::platform {

// One entry of the group database: a group id and the users it lists by name.
struct GroupEntry {
    gid_t gid = 0;
    QList<QByteArray> members;
};

// One entry of the user database: a user's name, id and primary group.
struct UserEntry {
    QByteArray name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// What a group's membership is read from. A group id may have more than one entry (an
// administrator's second line for it), each listing members of its own.
struct AccountEntries {
    QList<GroupEntry> groups;
    QList<UserEntry> users;
};

// Whether the group `gid` holds the user `uid` and no one else, as a user private group (each
// user's own group, Debian's default) does: no entry of the group lists anyone but the user, and
// no other user has it as primary group, as Debian's OpenSSH asks before it takes a
// group-writable folder as safe. A group no entry names, or one of no member at all, is not
// taken for one (setgid programs use those).
bool isPrivateGroupOf(gid_t gid, uid_t uid, const AccountEntries& accounts);

// isPrivateGroupOf for this process's user, from the system's group and user databases.
bool isPrivateGroupOfThisUser(gid_t gid);

} // namespace kl::platform
