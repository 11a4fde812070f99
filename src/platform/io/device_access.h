#pragma once

#include <optional>
#include <vector>

#include <sys/types.h>

#include <QString>

namespace kl::platform::io {

// Whom the kernel checks an open against: the user id a process opens files as and every group
// it holds.
struct FileOpener {
    uid_t user = 0;
    std::vector<gid_t> groups{};
};

// The user `user` as the user database knows them: their primary group and every group that
// lists them. A user id the database does not know holds no group.
FileOpener openerOfUser(uid_t user);

// The process `pid` as the kernel judges its opens, from /proc/<pid>/status: its file-system user
// and group, which follow its effective ones (those of a setuid or setgid program it runs), and
// its supplementary groups. Empty when /proc does not tell, as for a process that has ended.
std::optional<FileOpener> openerOfProcess(qint64 pid);

// Whether `opener` may open the file at `path` (a link followed) to read and write, as the kernel
// would judge it: root always; anyone else by the file's access ACL where it has one (its owner,
// named users, owning and named groups through the mask, others), else by its mode bits.
bool mayReadAndWrite(const FileOpener& opener, const QString& path);

} // namespace kl::platform::io
