/*
 * Answers whether a journal on disk still names a file, keeping the gathered names for one journal
 * path and stamp so the journal is read and parsed again only when either changes. Every path,
 * whether taken from a part's files, settlers or appends or asked about, is made absolute and
 * cleaned before it is compared.
 */
#include "platform/journal/standing_journal.h"

#include <QDir>
#include <QFileInfo>

#include "platform/journal/append_journal_reading.h"

namespace kl::platform::journal {

namespace {

QString plainPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void addFiles(const JournalPart& part, QStringList& named) {
    for (const Noted& noted : part.files)
        named << plainPath(noted.path);
    for (const Noted& settler : part.settlers)
        named << plainPath(settler.path);
    for (const Appended& appended : part.appends)
        named << plainPath(appended.file.path);
}

} // namespace

bool StandingJournal::names(const QString& journalPath, const QString& file) {
    const FileStamp stamp = fileStampAt(journalPath);
    if (!stamp.exists)
        return false;
    if (journalPath != m_path || stamp != m_stamp) {
        m_path = journalPath;
        m_stamp = stamp;
        m_named.clear();
        const OwnJournal own = readOwnJournal(journalPath);
        const ReadJournal read = own.read ? readJournal(own.bytes) : ReadJournal{};
        // A journal that could not be read, or that held damage, is counted as naming every file,
        // because what it names cannot be fully known.
        m_unreadable = !own.read || !read.damage.isEmpty();
        for (const JournalPart& part : read.parts)
            addFiles(part, m_named);
        addFiles(read.damagedPart, m_named);
        // Duplicates are dropped only to keep the list short; contains() gives the same answer
        // either way.
        m_named.removeDuplicates();
    }
    return m_unreadable || m_named.contains(plainPath(file));
}

} // namespace kl::platform::journal
