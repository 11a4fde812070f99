/*
 * Decides whether a group belongs to one user alone from listed account entries, then wraps that
 * in a listing of the system databases and a per-process cache keyed by group id. groupPrivacyOf
 * refuses as soon as any database could not be listed, and the cache's mutex is held across the
 * whole lookup.
 */
#include "platform/user_private_group.h"

#include <unistd.h>

#include <map>
#include <mutex>

namespace kl::platform {

bool isPrivateGroupOf(gid_t gid, uid_t uid, const AccountEntries& accounts) {
    QList<QByteArray> ownNames;
    bool someoneElsesPrimary = false;
    bool ownPrimary = false;
    // Collects every name the uid goes by, since several entries may share it, and notes who has
    // `gid` as primary group.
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
        // One password-open entry settles it: anyone holding the password could join.
        if (group.openByPassword)
            return false;
        named = true;
        for (const QByteArray& member : group.members) {
            if (!ownNames.contains(member))
                return false;
            listed = true;
        }
    }
    // Example: gid 1000 named with no members and primary only for uid 1000 gives named,
    // ownPrimary and no one else's primary, so true.
    return named && !someoneElsesPrimary && (listed || ownPrimary);
}

GroupPrivacy groupPrivacyOf(gid_t gid, uid_t uid, const AccountSources& sources) {
    const AccountListing listing = listAccounts(gid, sources);
    if (!listing.unlisted.isEmpty())
        return {false, listing.unlisted};
    return {isPrivateGroupOf(gid, uid, listing.entries)};
}

GroupPrivacy groupPrivacyOfThisUser(gid_t gid) {
    static std::mutex mutex;
    static std::map<gid_t, GroupPrivacy> known;
    const std::lock_guard lock(mutex);
    // Refusals are cached with their reason too, so a listing that failed is not tried again in
    // this process.
    if (const auto found = known.find(gid); found != known.end())
        return found->second;
    const GroupPrivacy privacy = groupPrivacyOf(gid, ::geteuid(), AccountSources{});
    known.emplace(gid, privacy);
    return privacy;
}

} // namespace kl::platform
