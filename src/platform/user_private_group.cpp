#include "platform/user_private_group.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace kl::platform {

namespace {

GroupEntry groupEntryOf(const struct group& entry) {
    GroupEntry group{entry.gr_gid, {}};
    for (char** member = entry.gr_mem; member && *member; ++member)
        group.members << QByteArray(*member);
    return group;
}

// The entry the system gives for `gid` when asked for it alone, which a source that lists no
// groups (a directory service without enumeration) answers too; none when it knows no such
// group.
QList<GroupEntry> groupAskedFor(gid_t gid) {
    std::vector<char> buffer(16 * 1024);
    struct group entry {};
    struct group* found = nullptr;
    int failure = 0;
    while ((failure = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < 16 * 1024 * 1024)
        buffer.resize(buffer.size() * 4);
    if (failure != 0 || !found)
        return {};
    return {groupEntryOf(*found)};
}

// Every entry of the system's group database with the id `gid`, and every user: the lookup by
// id gives only the first entry of a group id that has several.
AccountEntries systemAccountsFor(gid_t gid) {
    AccountEntries accounts{groupAskedFor(gid), {}};
    ::setgrent();
    while (const struct group* entry = ::getgrent()) {
        if (entry->gr_gid == gid)
            accounts.groups << groupEntryOf(*entry);
    }
    ::endgrent();
    ::setpwent();
    while (const struct passwd* entry = ::getpwent())
        accounts.users << UserEntry{QByteArray(entry->pw_name), entry->pw_uid, entry->pw_gid};
    ::endpwent();
    return accounts;
}

} // namespace

bool isPrivateGroupOf(gid_t gid, uid_t uid, const AccountEntries& accounts) {
    QList<QByteArray> ownNames;
    bool someoneElsesPrimary = false;
    bool ownPrimary = false;
    for (const UserEntry& user : accounts.users) {
        if (user.uid == uid)
            ownNames << user.name;
        if (user.gid == gid) {
            ownPrimary = ownPrimary || user.uid == uid;
            someoneElsesPrimary = someoneElsesPrimary || user.uid != uid;
        }
    }
    bool named = false;
    bool listed = false;
    for (const GroupEntry& group : accounts.groups) {
        if (group.gid != gid)
            continue;
        named = true;
        for (const QByteArray& member : group.members) {
            if (!ownNames.contains(member))
                return false;
            listed = true;
        }
    }
    return named && !someoneElsesPrimary && (listed || ownPrimary);
}

bool isPrivateGroupOfThisUser(gid_t gid) {
    static std::mutex mutex;
    static std::map<gid_t, bool> known;
    const std::lock_guard lock(mutex);
    if (const auto found = known.find(gid); found != known.end())
        return found->second;
    const bool privateGroup = isPrivateGroupOf(gid, ::geteuid(), systemAccountsFor(gid));
    known.emplace(gid, privateGroup);
    return privateGroup;
}

} // namespace kl::platform
