#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QString>

#include "export/destination_file.h"
#include "export/export_writer.h"
#include "export/line_layout.h"
#include "model/download_verdict.h"
#include "platform/event_pump.h"
#include "platform/journal/append_transaction.h"
#include "state/app_context.h"

namespace kl::exporting {

struct ExportFormat;

// An export slot is configured when it has a format other than "-" and a folder.
bool isSlotConfigured(const model::SettingsRecord& settings, int slot);

// What one call of the export or the archive writer shares between its destinations: the
// parsed text, the record buffer, the unit its appends belong to and the error report
// of its procedure.
class WriterRun {
public:
    WriterRun(state::AppContext& app, const ClockingText& text,
              platform::journal::AppendTransaction& unit, const QString& procedure);

    // The words of the failure reported last, for the caller's result; empty when none was.
    const QString& failure() const { return m_failure; }

protected:
    bool isSlotConfigured(int slot) const {
        return exporting::isSlotConfigured(m_app.settings, slot);
    }
    // Finds the file a destination writes to (see findFreeName). False when it cannot: after
    // the lockout, or with every numbered alternate in use (reported). With `heldFileIsSaid`,
    // lines put in an alternate because another program held the file are said as a refused
    // file's are: for a payroll file, whose import reads that file alone.
    bool chooseFile(const QString& folder, const std::function<QString(int counter)>& formName,
                    bool mustBeNew, QString& name, QString& path, bool heldFileIsSaid = false);
    // Starts the records of a destination: `firstLine` and CR LF when the file at `path` does
    // not exist yet (and the format has a first line).
    void beginRecords(QLatin1StringView firstLine, const QString& path);
    // Appends the records to `path`, a file of `role`, within the unit; a failure is reported.
    bool appendRecords(const QString& path, platform::journal::FileRole role);
    // The file the system refused to open or another program held locked, when the last
    // appendRecords put its lines in a numbered alternate of it; none when they went where the
    // settings say.
    const std::optional<model::AlternateDestination>& refusedIntoAlternate() const {
        return m_refusedIntoAlternate;
    }
    // Says that LockoutEnabled stopped the writer at `configured`, naming the file and why it
    // was in use (the failure's words too for a `payrollFile`), and answers false.
    bool lockedOut(const QString& configured, const OpenRefusals& refusals, bool payrollFile);
    // Reports `failure` as a run-time failure of the writer and answers false.
    bool fail(const RuntimeFailure& failure);
    // Keeps the words of a failure reported elsewhere for the caller's result.
    void noteFailure(const QString& failure) { m_failure = failure; }

    state::AppContext& m_app;
    const ClockingText& m_text;
    platform::journal::AppendTransaction& m_unit;
    // The records of the destination being written, handed to the unit when they are done.
    RecordBuffer m_body;
    // Lets the window's events run between lines and between destinations.
    platform::EventTurns m_turns;

private:
    QString m_procedure;
    QString m_failure;
    // The numbered alternate the last chooseFile took in place of the file the user
    // configured, for a failure to name that file; empty when it took the configured one.
    model::AlternateDestination m_alternate;
    std::optional<model::AlternateDestination> m_refusedIntoAlternate;
};

// The module every writer reports its run-time failures under.
inline const QString WriterModule = QStringLiteral("basThisApp");

// Runs `write`; a library exception (such as memory running out for a huge backlog) is
// reported as a run-time failure of `procedure` instead of leaving the writer.
template <typename Write>
bool runTrapped(state::AppContext& app, const QString& procedure, Write&& write) {
    try {
        return write();
    } catch (const std::exception& error) {
        app.reporter.subReportError(false, WriterModule, procedure, {}, 0,
                                    QString::fromLocal8Bit(error.what()));
        return false;
    }
}

// The journal of the unit a save's appends belong to, in the program folder: the files of a
// save are in the export folders, the program folder (the integration queue) and the
// archive folders. A replay's completion of an earlier save is said as the error reporter's
// notices are (the audit log, and a command-line run's run log).
platform::journal::AppendJournal saveJournal(state::AppContext& app);
// The same for the export folders of `settings`, every note going to `log`'s audit log.
platform::journal::AppendJournal saveJournal(const model::SettingsRecord& settings,
                                             base::LogWriter& log);

// The journal's notes of files a replay left alone (or completed) go to the audit log.
std::function<void(const QString& note)> leftAloneToAuditLog(base::LogWriter& log);

// Makes the unit's appends durable; a failure is reported under `procedure` (the caller then
// rolls the unit back) and its words left in `failure`.
bool syncUnit(state::AppContext& app, platform::journal::AppendTransaction& unit,
              const QString& procedure, QString& failure);
// Ends the unit, its files put on the disk. False when one could not be (the journal keeps it
// for the next save or start), or an archive folder was left out as its files were flushed: each
// reported under `procedure`.
bool finishUnit(state::AppContext& app, platform::journal::AppendTransaction& unit,
                const QString& procedure);

} // namespace kl::exporting
