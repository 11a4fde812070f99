#include "platform/io/device_access.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <endian.h>
#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <QFile>

namespace kl::platform::io {

namespace {

using namespace Qt::StringLiterals;

constexpr unsigned ReadAndWrite = ACL_READ | ACL_WRITE;

struct AclEntry {
    unsigned tag = 0;
    unsigned permissions = 0;
    unsigned id = 0;
};

bool holdsGroup(const FileOpener& opener, gid_t group) {
    return std::find(opener.groups.begin(), opener.groups.end(), group) != opener.groups.end();
}

// The file's access ACL as the system keeps it: a version, then a tag, permissions and id per
// entry, little-endian. Empty when the file has none, or none this reading understands.
std::vector<AclEntry> accessAcl(const QByteArray& path) {
    constexpr const char* Name = "system.posix_acl_access";
    const ssize_t sizeNow = ::getxattr(path.constData(), Name, nullptr, 0);
    posix_acl_xattr_header header{};
    if (sizeNow < ssize_t(sizeof header))
        return {};
    QByteArray stored(sizeNow, Qt::Uninitialized);
    const ssize_t size = ::getxattr(path.constData(), Name, stored.data(), std::size_t(sizeNow));
    if (size < ssize_t(sizeof header))
        return {};
    std::memcpy(&header, stored.constData(), sizeof header);
    constexpr std::size_t EntrySize = sizeof(posix_acl_xattr_entry);
    if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION ||
        (std::size_t(size) - sizeof header) % EntrySize != 0)
        return {};
    std::vector<AclEntry> entries;
    for (std::size_t at = sizeof header; at < std::size_t(size); at += EntrySize) {
        posix_acl_xattr_entry entry{};
        std::memcpy(&entry, stored.constData() + at, EntrySize);
        entries.push_back({le16toh(entry.e_tag), le16toh(entry.e_perm), le32toh(entry.e_id)});
    }
    return entries;
}

// The ACL's answer: the owner by the owner's entry alone; a named user by their entry through
// the mask; a holder of the owning group or a named group by any of those entries through the
// mask, and denied when none grants it; everyone else by the entry for others.
bool aclGrants(const std::vector<AclEntry>& acl, const FileOpener& opener, uid_t owner,
               gid_t group) {
    unsigned mask = ReadAndWrite;
    for (const AclEntry& entry : acl) {
        if (entry.tag == ACL_MASK)
            mask = entry.permissions;
    }
    const auto grants = [](unsigned permissions) {
        return (permissions & ReadAndWrite) == ReadAndWrite;
    };
    for (const AclEntry& entry : acl) {
        if (entry.tag == ACL_USER_OBJ && opener.user == owner)
            return grants(entry.permissions);
        if (entry.tag == ACL_USER && opener.user == entry.id)
            return grants(entry.permissions & mask);
    }
    bool inAGroup = false;
    for (const AclEntry& entry : acl) {
        const bool named = (entry.tag == ACL_GROUP_OBJ && holdsGroup(opener, group)) ||
                           (entry.tag == ACL_GROUP && holdsGroup(opener, entry.id));
        if (named && grants(entry.permissions & mask))
            return true;
        inAGroup = inAGroup || named;
    }
    if (inAGroup)
        return false;
    return std::any_of(acl.begin(), acl.end(), [&](const AclEntry& entry) {
        return entry.tag == ACL_OTHER && grants(entry.permissions);
    });
}

// The mode's answer: the owner by the owner's bits alone, a holder of the file's group by the
// group's bits, everyone else by the others' bits.
bool modeGrants(const struct stat& file, const FileOpener& opener) {
    mode_t needed = S_IROTH | S_IWOTH;
    if (opener.user == file.st_uid)
        needed = S_IRUSR | S_IWUSR;
    else if (holdsGroup(opener, file.st_gid))
        needed = S_IRGRP | S_IWGRP;
    return (file.st_mode & needed) == needed;
}

// The ids of a "Uid:" or "Gid:" line of /proc/<pid>/status: real, effective, saved and
// file-system, in that order; the groups of its "Groups:" line.
std::vector<unsigned> idsOfStatusLine(const QByteArray& status, QByteArrayView key) {
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith(key))
            continue;
        std::vector<unsigned> ids;
        for (const QByteArray& field : line.mid(key.size()).simplified().split(' ')) {
            bool read = false;
            const unsigned id = field.toUInt(&read);
            if (read)
                ids.push_back(id);
        }
        return ids;
    }
    return {};
}

} // namespace

FileOpener openerOfUser(uid_t user) {
    FileOpener opener{user, {}};
    std::array<char, 4096> buffer{};
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return opener;
    int count = 64;
    opener.groups.resize(std::size_t(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, opener.groups.data(), &count) < 0) {
        opener.groups.resize(std::size_t(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, opener.groups.data(), &count) < 0)
            count = 0;
    }
    opener.groups.resize(std::size_t(count));
    return opener;
}

std::optional<FileOpener> openerOfProcess(qint64 pid) {
    if (pid <= 0)
        return std::nullopt;
    QFile statusFile(u"/proc/%1/status"_s.arg(pid));
    if (!statusFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray status = statusFile.readAll();
    constexpr std::size_t FileSystemId = 3;
    const std::vector<unsigned> users = idsOfStatusLine(status, "Uid:");
    const std::vector<unsigned> groups = idsOfStatusLine(status, "Gid:");
    if (users.size() <= FileSystemId || groups.size() <= FileSystemId)
        return std::nullopt;
    FileOpener opener{uid_t(users[FileSystemId]), {gid_t(groups[FileSystemId])}};
    for (const unsigned group : idsOfStatusLine(status, "Groups:"))
        opener.groups.push_back(gid_t(group));
    return opener;
}

bool mayReadAndWrite(const FileOpener& opener, const QString& path) {
    if (opener.user == 0)
        return true;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat file {};
    if (::stat(encoded.constData(), &file) != 0)
        return false;
    const std::vector<AclEntry> acl = accessAcl(encoded);
    return acl.empty() ? modeGrants(file, opener)
                       : aclGrants(acl, opener, file.st_uid, file.st_gid);
}

} // namespace kl::platform::io
