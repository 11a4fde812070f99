#pragma once

#include <functional>

#include <QString>

#include "export/clocking_save.h"
#include "platform/journal/append_transaction.h"

namespace kl::exporting {
class ClockingText;
}

namespace kl::device_common {

// Where the program keeps downloaded clockings: the export and archive files and the reject
// file the settings name, written as units of one journal. The program hands its store to the
// device families when it builds them; a download's sink writes through it alone.
class ClockingStore {
public:
    virtual ~ClockingStore() = default;

    // The journal the units of a save belong to.
    virtual platform::journal::AppendJournal journal() = 0;
    // Adds `text` to the export files and, with `archive`, the archive copies, within `unit`,
    // made durable with one sync, `afterExport` adding to the unit before it
    // (exporting::saveClockings).
    virtual exporting::ClockingSaveResult save(const exporting::ClockingText& text,
                                               platform::journal::AppendTransaction& unit,
                                               bool archive,
                                               const exporting::AfterExport& afterExport) = 0;
    // The reject file's path; false, with the reason, when the settings give it no folder.
    virtual bool rejectFilePath(QString& path, QString& failure) = 0;
    // `failure`, why an append to `path` was refused, naming the part of the program that
    // holds the file where one does (exporting::heldByDatabaseWorkerText).
    virtual QString namingOwnHolder(const QString& path, const QString& failure) = 0;
    // Runs `write`; a library exception (memory running out for a huge backlog) is reported as
    // a run-time failure of `procedure` and answers false.
    virtual bool trapped(const QString& procedure, const std::function<bool()>& write) = 0;
};

} // namespace kl::device_common
