#pragma once

#include <sys/types.h>

#include <QString>

#include "platform/account_database.h"

namespace kl::platform {

// Whether the group `gid` holds the user `uid` and no one else, as a user private group (each
// user's own group, Debian's default) does: no entry of the group lists anyone but the user
// (in the shadow group file too, where its administrators count as members), no group
// password lets others in, and no other user has it as primary group, as Debian's OpenSSH asks
// before it takes a group-writable folder as safe. A group no entry names, or one of no member
// at all, is not taken for one (setgid programs use those).
bool isPrivateGroupOf(gid_t gid, uid_t uid, const AccountEntries& accounts);

// Whether the group `gid` is the user `uid`'s alone, as the databases `sources` list it. Where
// they cannot all be listed, someone unseen may hold the group: it is not taken for the user's,
// and `unlisted` says why.
struct GroupPrivacy {
    bool privateGroup = false;
    QString unlisted{};
};
GroupPrivacy groupPrivacyOf(gid_t gid, uid_t uid, const AccountSources& sources);

// groupPrivacyOf for this process's user, from the system's databases, each group asked once.
GroupPrivacy groupPrivacyOfThisUser(gid_t gid);

} // namespace kl::platform
