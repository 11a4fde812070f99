#include "external_db/load_faults.h"

#include "base/run_log_feed.h"
#include "state/app_context.h"

namespace kl::external_db {

using namespace Qt::StringLiterals;

bool LoadFaults::stopped(const QString& fault) {
    if (fault == m_told)
        return false;
    // The lines written before the first stop were the retry's that met it.
    if (!m_told.isEmpty())
        m_linesWritten.clear();
    m_told = fault;
    const QString text = u"The database load has stopped, the clockings stay queued: "_s + fault;
    tell(text);
    m_app.alarm.payrollFaults.note(DatabaseLoadSource, text);
    return true;
}

void LoadFaults::journalSetAside(const QString& notice) {
    tell(notice);
    m_app.alarm.payrollFaults.note(RejectJournalSource, notice);
}

bool LoadFaults::retryLineDue(const QString& line) {
    if (m_linesWritten.contains(line))
        return m_told.isEmpty();
    m_linesWritten << line;
    return true;
}

void LoadFaults::loadWentThrough() {
    m_linesWritten.clear();
    if (m_told.isEmpty())
        return;
    m_told.clear();
    m_app.alarm.payrollFaults.clear(DatabaseLoadSource);
    tell(u"The database load goes on: the queued clockings are loaded again"_s);
}

// The progress line goes to the audit log too; a command-line run's run log (ERROR.TXT) hears
// it as it hears the reporter's notices.
void LoadFaults::tell(const QString& text) {
    base::RunLogFeed::feed(m_app.reporter, text);
    state::subShowProgressInfo(m_app, text, false);
}

} // namespace kl::external_db
