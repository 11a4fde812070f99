#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace kl::platform {

// One entry of the group database (or of the shadow group database, keyed by the group's name):
// a group id and the users it lists by name, administrators of the group among them; and
// whether a group password lets whoever knows it in.
struct GroupEntry {
    gid_t gid = 0;
    QList<QByteArray> members;
    bool openByPassword = false;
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

// The version of the GNU C library this program runs on ("2.36"); empty on another C library.
QByteArray runningGnuLibraryVersion();

// Where the user and group databases are read from: the name-service switch's configuration,
// which says the sources of each, and the files the "files" source reads; and the version of
// the C library that reads them, which decides which line counts where the configuration names
// a database twice. The system's own unless a test names its own.
struct AccountSources {
    QString nameServiceSwitch = QStringLiteral("/etc/nsswitch.conf");
    QString passwd = QStringLiteral("/etc/passwd");
    QString group = QStringLiteral("/etc/group");
    QString gshadow = QStringLiteral("/etc/gshadow");
    QByteArray cLibraryVersion = runningGnuLibraryVersion();
};

// Every user, and every entry of the group id `gid` in the group and shadow group databases;
// or, in `unlisted`, why they cannot all be listed: a database also read from a source that
// lists no one whole (a directory service: sss, ldap, winbind, nis), a file that cannot be read
// (/etc/gshadow is root's and its group's alone on most systems), or a database named twice
// where which of its lines the C library uses cannot be told.
struct AccountListing {
    AccountEntries entries;
    QString unlisted;
};
AccountListing listAccounts(gid_t gid, const AccountSources& sources);

} // namespace kl::platform
