#pragma once

#include <QString>
#include <QStringList>

#include "platform/file_stamp.h"

namespace kl::platform::journal {

// What a journal that stands names: the files its replay may still complete, cut back or
// remove, which no other part of the program may take away meanwhile (the database worker
// takes its queue file so). The journal is read again only when it changed.
class StandingJournal {
public:
    // True when a journal stands at `journalPath` and names the file at `file` in any of its
    // records, or cannot be read whole (damaged, unreadable, not this program's), so that it
    // cannot be told not to.
    bool names(const QString& journalPath, const QString& file);

private:
    QString m_path;
    FileStamp m_stamp;
    bool m_unreadable = false;
    QStringList m_named;
};

} // namespace kl::platform::journal
