#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/file_stamp.h"
#include "platform/profile_text.h"

namespace kl::platform {

// Reads and writes INI files key by key, as the Windows profile calls do (see ProfileText),
// without their cost: each file is parsed once and the parsed copy is reused for as long as
// the file's size, modification time and identity on disk stay the same, so a settings load
// reads the file once however many keys it asks for. No file is held open between calls.
//
// Every write replaces the file atomically and leaves it with mode 0600, whatever mode it had,
// as the INI files written here hold stored credentials. Only a regular file of at most
// 16 MiB is read: a FIFO, a device or a link to one is refused instead of blocking the read.
// Inside a batch the writes of one file collect in memory, are seen at once by every read of
// that file, and reach the disk in one replacement when the batch is committed.
class ProfileFiles {
public:
    // The value of `key`, trimmed, in `value`: nothing when the file, the section or the key
    // is missing. False, with the reason in `failure`, only when the file exists but cannot
    // be read.
    bool readValue(const QString& path, const QString& section, const QString& key,
                   std::optional<QString>& value, QString& failure);

    // The file's parsed text (empty when the file is missing), to read many keys from one
    // parse: a copy shares it, and keeps it whatever is written later. False only when the
    // file exists but cannot be read.
    bool readText(const QString& path, ProfileText& text, QString& failure);

    // The lines of a whole section, in file order, however long it is (see
    // ProfileText::sectionLines); empty when the file or the section is missing. False only
    // when the file exists but cannot be read.
    bool readSection(const QString& path, const QString& section, QStringList& lines,
                     QString& failure);

    // The file's bytes as the parsed copy was read from them, or as they were last stored:
    // empty when the file is missing. False only when the file exists but cannot be read.
    bool readBytes(const QString& path, QByteArray& bytes, QString& failure);

    // The line number of `key` in the file (see ProfileText::keyLineNumber): nothing when the
    // file, the section or the key is missing, or the file cannot be read.
    std::optional<qsizetype> keyLineNumber(const QString& path, const QString& section,
                                           const QString& key);

    // Sets `key`, creating the file, the section or the key when missing. False, with the
    // reason, when the name or value cannot be stored, the file cannot be read, or the file
    // cannot be replaced (read-only, folder gone, disk full); the file is then unchanged.
    bool writeValue(const QString& path, const QString& section, const QString& key,
                    const QString& value, QString& failure);

    // Removes every line of `key` in `section` (see ProfileText::removeKey); a missing file,
    // section or key leaves everything as it is and counts as done. False, with the reason,
    // when the file cannot be read or replaced; the file is then unchanged.
    bool removeValue(const QString& path, const QString& section, const QString& key,
                     QString& failure);

    // Removes the key lines of `section` in one pass (see ProfileText::removeSectionKeys);
    // like removeValue otherwise.
    bool removeSectionKeys(const QString& path, const QString& section, QString& failure,
                           const ProfileText::LineFilter& remove = {});

    // Batches nest per file: an inner commit or discard only closes its level, and the
    // outermost one decides. A commit writes nothing when no key changed, and fails when a
    // write inside the batch failed. A failed commit, or a discard, drops the collected
    // writes, and later reads see the file as it is on disk.
    void beginBatch(const QString& path);
    bool commitBatch(const QString& path, QString& failure);
    void discardBatch(const QString& path);

    // A read pass takes every read of the file from the text as it was when the pass began,
    // without asking the disk again at each key: one consistent reading, even if another
    // process replaces the file meanwhile. Writes go to the file as usual, starting from what
    // is on disk, and reads after them see the file as written.
    void beginReadPass(const QString& path);
    void endReadPass(const QString& path);

private:
    struct Entry {
        ProfileText text;
        FileStamp stamp;
        // What the file held when it was read or last stored.
        QByteArray bytes;
        int batchDepth = 0;
        int readPassDepth = 0;
        bool changed = false;
        QString batchFailure; // the first failure inside the batch, reported by the commit
    };

    // A write always starts from the file as it is on disk, read pass or not, so that it never
    // puts back what another process changed meanwhile.
    enum class Purpose { Reading, Writing };

    static bool stampOf(const QString& path, FileStamp& stamp, QString& failure);
    Entry* current(const QString& path, QString& failure, Purpose purpose = Purpose::Reading);
    bool store(const QString& path, Entry& entry, QString& failure);
    // Applies `remove` (true when it removed a line) like a write: in the batch, or stored.
    bool removeLines(const QString& path, QString& failure,
                     const std::function<bool(ProfileText&)>& remove);

    QHash<QString, Entry> m_files;
};

// Opens a batch on one file for its lifetime; discards it unless committed.
class ProfileBatch {
public:
    ProfileBatch(ProfileFiles& files, QString path);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    bool commit(QString& failure);

private:
    ProfileFiles& m_files;
    QString m_path;
    bool m_open = true;
};

// Holds a read pass on one file for its lifetime.
class ProfileReadPass {
public:
    ProfileReadPass(ProfileFiles& files, QString path);
    ~ProfileReadPass();
    ProfileReadPass(const ProfileReadPass&) = delete;
    ProfileReadPass& operator=(const ProfileReadPass&) = delete;

private:
    ProfileFiles& m_files;
    QString m_path;
};

} // namespace kl::platform
