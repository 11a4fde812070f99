#include "platform/account_database.h"

#include <gnu/libc-version.h>
#include <grp.h>
#include <gshadow.h>
#include <pwd.h>

#include <QFile>
#include <QRegularExpression>

namespace kl::platform {

namespace {

using namespace Qt::StringLiterals;

// The databases the listing reads, each from the sources nsswitch.conf names for it.
enum class Database { Users, Groups, ShadowGroups };

const char* databaseName(Database database) {
    switch (database) {
    case Database::Users:
        return "passwd";
    case Database::Groups:
        return "group";
    case Database::ShadowGroups:
        break;
    }
    return "gshadow";
}

// The lines of the file at `path` that hold an entry, each split at its colons; a missing
// shadow group file lists no one. False, with the reason in `unlisted`, when it cannot be read.
bool readEntries(const QString& path, bool missingListsNoOne, QList<QList<QByteArray>>& entries,
                 QString& unlisted) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (missingListsNoOne && !file.exists())
            return true;
        unlisted = u"%1 cannot be read (%2)"_s.arg(path, file.errorString());
        return false;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            entries << line.trimmed().split(':');
    }
    return true;
}

// Whether the C library of `version` takes the last of several lines naming one database: the
// GNU C library does since 2.33, where each line naming a database takes the place of any
// before it. What another library, or an earlier version, makes of them is not told here.
bool lastLineDecides(const QByteArray& version) {
    const QList<QByteArray> parts = version.split('.');
    bool majorRead = false;
    bool minorRead = false;
    const int major = parts.value(0).toInt(&majorRead);
    const int minor = parts.value(1).toInt(&minorRead);
    return majorRead && minorRead && (major > 2 || (major == 2 && minor >= 33));
}

// The sources nsswitch.conf names for `database`, in order, the actions in brackets left out,
// from the line the C library uses.
bool sourcesOf(const AccountSources& accounts, Database database, QList<QByteArray>& sources,
               QString& unlisted) {
    QList<QList<QByteArray>> lines;
    if (!readEntries(accounts.nameServiceSwitch, false, lines, unlisted))
        return false;
    const QString name = QString::fromLatin1(databaseName(database));
    const QList<QByteArray>* used = nullptr;
    qsizetype naming = 0;
    for (const QList<QByteArray>& line : std::as_const(lines)) {
        if (line.size() >= 2 && line[0].trimmed() == databaseName(database)) {
            used = &line;
            ++naming;
        }
    }
    if (!used) {
        unlisted = u"%1 does not say where the %2 database is read from"_s.arg(
            accounts.nameServiceSwitch, name);
        return false;
    }
    if (naming > 1 && !lastLineDecides(accounts.cLibraryVersion)) {
        unlisted = u"%1 names the %2 database on %3 lines, and which of them the C library "
                   u"uses cannot be told"_s.arg(accounts.nameServiceSwitch, name)
                       .arg(naming);
        return false;
    }
    static const QRegularExpression actions(u"\\[[^\\]]*\\]"_s);
    const QString named =
        QString::fromLatin1(used->mid(1).join(':')).section(u'#', 0, 0).remove(actions);
    for (const QString& source : named.split(u' ', Qt::SkipEmptyParts))
        sources << source.toLatin1();
    return true;
}

QList<QByteArray> namesIn(const QByteArray& field) {
    QList<QByteArray> names;
    for (const QByteArray& name : field.split(',')) {
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QList<QByteArray> namesIn(char** list) {
    QList<QByteArray> names;
    for (char** name = list; name && *name; ++name)
        names << QByteArray(*name);
    return names;
}

// Whether a group's password field holds a password that lets whoever knows it into the group
// (newgrp, sg): one that is not empty, "x" (kept in the shadow file) or locked ("!", "*").
bool passwordOpens(const QByteArray& password) {
    return !password.isEmpty() && password != "x" && !password.startsWith('!') &&
           !password.startsWith('*');
}

// The listing being made: the group id asked for, the names its entries give it, and what has
// been found so far.
struct Listing {
    gid_t gid = 0;
    QList<QByteArray> groupNames;
    AccountEntries entries;
};

void addUserEntry(Listing& listing, const QList<QByteArray>& fields) {
    bool uidRead = false;
    bool gidRead = false;
    const uid_t uid = fields.value(2).toUInt(&uidRead);
    const gid_t gid = fields.value(3).toUInt(&gidRead);
    if (uidRead && gidRead)
        listing.entries.users << UserEntry{fields[0], uid, gid};
}

void addGroupEntry(Listing& listing, const QByteArray& name, const QByteArray& password, gid_t gid,
                   const QList<QByteArray>& members) {
    if (gid != listing.gid)
        return;
    listing.groupNames << name;
    listing.entries.groups << GroupEntry{gid, members, passwordOpens(password)};
}

// The shadow group file names its groups: an entry counts for the group id its name has.
// Administrators of a group can make anyone a member, themselves included.
void addShadowEntry(Listing& listing, const QByteArray& name, const QByteArray& password,
                    const QList<QByteArray>& administrators, const QList<QByteArray>& members) {
    if (listing.groupNames.contains(name))
        listing.entries.groups << GroupEntry{listing.gid, administrators + members,
                                             passwordOpens(password)};
}

void addFileEntry(Listing& listing, Database database, const QList<QByteArray>& fields) {
    switch (database) {
    case Database::Users:
        addUserEntry(listing, fields);
        return;
    case Database::Groups: {
        bool gidRead = false;
        const gid_t gid = fields.value(2).toUInt(&gidRead);
        if (gidRead)
            addGroupEntry(listing, fields[0], fields.value(1), gid, namesIn(fields.value(3)));
        return;
    }
    case Database::ShadowGroups:
        addShadowEntry(listing, fields[0], fields.value(1), namesIn(fields.value(2)),
                       namesIn(fields.value(3)));
        return;
    }
}

// What the system's own enumeration lists of `database`, every source's entries together: the
// way to the entries of systemd's source (dynamic users, userdb records, home directories'
// users), which lists all it serves.
void addSystemEntries(Listing& listing, Database database) {
    switch (database) {
    case Database::Users:
        ::setpwent();
        while (const struct passwd* entry = ::getpwent())
            listing.entries.users << UserEntry{QByteArray(entry->pw_name), entry->pw_uid,
                                               entry->pw_gid};
        ::endpwent();
        return;
    case Database::Groups:
        ::setgrent();
        while (const struct group* entry = ::getgrent())
            addGroupEntry(listing, entry->gr_name, entry->gr_passwd, entry->gr_gid,
                          namesIn(entry->gr_mem));
        ::endgrent();
        return;
    case Database::ShadowGroups:
        ::setsgent();
        while (const struct sgrp* entry = ::getsgent())
            addShadowEntry(listing, entry->sg_namp, entry->sg_passwd, namesIn(entry->sg_adm),
                           namesIn(entry->sg_mem));
        ::endsgent();
        return;
    }
}

// Adds every entry of `database` from each source nsswitch.conf names for it: the files, and
// systemd's source. Any other source (a directory service) may hold entries it does not list.
bool listDatabase(const AccountSources& sources, Database database, Listing& listing,
                  QString& unlisted) {
    QList<QByteArray> named;
    if (!sourcesOf(sources, database, named, unlisted))
        return false;
    const QString path = database == Database::Users    ? sources.passwd
                         : database == Database::Groups ? sources.group
                                                        : sources.gshadow;
    for (const QByteArray& source : std::as_const(named)) {
        if (source == "systemd") {
            addSystemEntries(listing, database);
            continue;
        }
        if (source != "files" && source != "compat") {
            unlisted =
                u"the %1 database is also read from %2, which does not list every entry"_s.arg(
                    QString::fromLatin1(databaseName(database)), QString::fromLatin1(source));
            return false;
        }
        QList<QList<QByteArray>> entries;
        if (!readEntries(path, database == Database::ShadowGroups, entries, unlisted))
            return false;
        for (const QList<QByteArray>& fields : std::as_const(entries)) {
            // compat's "+" and "-" entries bring in a directory service's (NIS).
            if (source == "compat" && (fields[0].startsWith('+') || fields[0].startsWith('-'))) {
                unlisted =
                    u"%1 brings in entries of NIS, which does not list every entry"_s.arg(path);
                return false;
            }
            addFileEntry(listing, database, fields);
        }
    }
    return true;
}

} // namespace

QByteArray runningGnuLibraryVersion() {
    return QByteArray(::gnu_get_libc_version());
}

AccountListing listAccounts(gid_t gid, const AccountSources& sources) {
    Listing listing{gid, {}, {}};
    QString unlisted;
    for (const Database database : {Database::Users, Database::Groups, Database::ShadowGroups}) {
        if (!listDatabase(sources, database, listing, unlisted))
            return {{}, unlisted};
    }
    return {listing.entries, {}};
}

} // namespace kl::platform
