/*
 * Implements the clocking store by handing each call to the export module's functions. Each call
 * passes the program's AppContext, its settings or its reject-file flag. This lets device code
 * save clockings and write the reject file without reaching program state itself.
 */
#include "comms/program_clocking_store.h"

#include "export/rejected_lines.h"
#include "export/writer_run.h"
#include "state/app_context.h"

namespace kl::comms {

platform::journal::AppendJournal ProgramClockingStore::journal() {
    return exporting::saveJournal(m_app);
}

exporting::ClockingSaveResult
ProgramClockingStore::save(const exporting::ClockingText& text,
                           platform::journal::AppendTransaction& unit, bool archive,
                           const exporting::AfterExport& afterExport) {
    return exporting::saveClockings(m_app, text, unit, archive, afterExport);
}

bool ProgramClockingStore::rejectFilePath(QString& path, QString& failure) {
    return exporting::rejectedTransactionsPath(m_app.settings, path, failure);
}

QString ProgramClockingStore::namingOwnHolder(const QString& path, const QString& failure) {
    return exporting::heldByDatabaseWorkerText(m_app.RejectFileHeldByDatabaseWorker, path, failure);
}

bool ProgramClockingStore::trapped(const QString& procedure, const std::function<bool()>& write) {
    // Whatever runTrapped does around `write` and reports under `procedure` is what the caller
    // gets, unchanged.
    return exporting::runTrapped(m_app, procedure, write);
}

} // namespace kl::comms
