#pragma once

#include <sys/types.h>

#include <chrono>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kl::platform {

// Whether a replacement is forced to the disk before it counts as done. A file that only
// reports (a run's progress, its errors) is replaced for its readers alone: they see the old
// file or the new one whole, and a power cut may take the new one back, which costs nothing
// and spares the run its disk flushes.
enum class Durability { Forced, ForReadersOnly };

// Replaces the file at `path` with `bytes` so that a crash leaves either the old file or the
// new one, never a cut one: the bytes go to a temporary file in the same folder, are flushed
// to the disk (unless `durability` says not), and the temporary file is renamed over `path`. In
// the program folder the file is 0600 afterwards, whatever mode it had; elsewhere an existing
// file keeps its permission bits but for group's and others' write permission, which it loses,
// and a new one gets `newFileMode`.
//
// A file that has no write permission bit at all counts as read-only and is not replaced,
// whoever runs the program. Returns false with the reason in `failure` when nothing was
// replaced.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                           QString& failure, Durability durability = Durability::Forced);

// The same for a file that holds secrets: afterwards it has mode 0600, also when it had a
// wider one before (a copy restored from a backup, a file another program wrote).
bool replacePrivateFileAtomically(const QString& path, const QByteArray& bytes, QString& failure);

// A replacement of one file written ahead of time: prepare() puts the new bytes, flushed to
// the disk, into a temporary file beside the file; commit() then renames it over the file, a
// step that needs no free space. Destroyed without a commit, the temporary file is removed
// and the file stays as it was. Permissions as replaceFileAtomically.
class PreparedReplacement {
public:
    PreparedReplacement() = default;
    ~PreparedReplacement();
    PreparedReplacement(const PreparedReplacement&) = delete;
    PreparedReplacement& operator=(const PreparedReplacement&) = delete;

    // False, with the reason, when the new bytes could not be written (a full disk, a
    // read-only file); nothing is left behind then.
    bool prepare(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                 QString& failure);
    // False, with the reason, when the rename is refused; the file stays as it was.
    bool commit(QString& failure);

private:
    void discard();

    QString m_path;
    QByteArray m_temporary;
};

// What a replacement's temporary file is named while it is written: its target's name, this
// marker and six letters or digits ("KVDClock.ini.kestrelink-tmp-Ab3dE9"), a name no one
// chooses for a file of their own, so that a start can tell what a replacement left behind
// from a copy the user made beside the file ("KVDClock.ini.backup").
inline constexpr char TemporaryMarker[] = ".kestrelink-tmp-";

// Removes from `folder` what replacements interrupted before their rename left there: the
// temporary files named as above after a target whose name matches one of `targetPatterns`
// (wildcards "*" and "?", letter case as given), and last changed before `startedAt`, so
// that no replacement under way is cut short. Only regular files of this user go; links are
// never followed, and no other file is touched. Returns the paths removed.
QStringList removeInterruptedReplacements(const QString& folder, const QStringList& targetPatterns,
                                          std::chrono::system_clock::time_point startedAt);

// Writes every byte of `bytes` to `fd`, going on after interruptions. False (errno set) when
// the system refuses a write, such as on a full disk; what was written stays.
bool writeAll(int fd, QByteArrayView bytes);

// Reads `into.size()` bytes of `fd` from byte `offset` on into `into`, going on after
// interruptions. False (errno set, EIO when the file ends before) when it cannot.
bool readAllAt(int fd, qint64 offset, QByteArray& into);

// Makes the creation, renaming or removal of entries in `folder` durable. False when the
// folder cannot be opened or flushed.
bool syncFolder(const QString& folder);

} // namespace kl::platform
