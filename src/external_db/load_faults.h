#pragma once

#include <QString>
#include <QStringList>

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

// What names the database worker's load in the alarm list, and the journal it sets aside.
inline const QString DatabaseLoadSource = QStringLiteral("External database load");
inline const QString RejectJournalSource = QStringLiteral("External database reject journal");

// What keeps the database worker's load from the payroll database (a reject journal kept or
// refused, a work file that cannot go), told where a site hears it, as a download's fault is:
// the dashboard's progress lines (and the audit log), a command-line run's ERROR.TXT, and the
// alarm list, as a fault that keeps clockings from the payroll. Once
// for each fault: the worker meets it again at every tick, and a site must not hear it every
// second.
class LoadFaults {
public:
    explicit LoadFaults(state::AppContext& app) : m_app(app) {}

    // `fault` stops the load now. True when it was told now: it differs from the one told
    // before.
    bool stopped(const QString& fault);
    // A journal of the reject file the replay set aside, as `notice` says: the load goes on,
    // and the notice stays on the alarm list until it is mailed.
    void journalSetAside(const QString& notice);
    // A work file went through: whatever stopped the load is over.
    void loadWentThrough();
    // Whether the load's progress line `line` is to be written now: at every load, but while the
    // load stands stopped, once until what stops it changes, as its retries meet it every tick.
    bool retryLineDue(const QString& line);

private:
    void tell(const QString& text);

    state::AppContext& m_app;
    QString m_told;
    // The progress lines written since the load last went through or what stopped it changed.
    QStringList m_linesWritten;
};

} // namespace kl::external_db
