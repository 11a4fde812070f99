#include "export/writer_run.h"

#include <QDir>
#include <QFileInfo>

#include "base/run_log_feed.h"
#include "export/archive_writer.h"
#include "export/clocking_save.h"
#include "export/destination_file.h"
#include "export/export_formats.h"
#include "export/rejected_lines.h"
#include "platform/program_folder.h"
#include "settings/data_paths.h"

namespace kl::exporting {

WriterRun::WriterRun(state::AppContext& app, const ClockingText& text,
                     platform::journal::AppendTransaction& unit, const QString& procedure)
    : m_app(app), m_text(text), m_unit(unit), m_body(text.byteCount() * 5 / 4),
      m_procedure(procedure) {}

bool isSlotConfigured(const model::SettingsRecord& settings, int slot) {
    return settings.TransFileFormat[slot] != SlotNotUsed &&
           !settings.ClockImportExportDir[slot].isEmpty();
}

namespace {

// Why a numbered alternate took a destination's lines, for its words: the system's refusal, or
// where it is said, the other program's lock that outlasted the wait.
QString alternateReason(const OpenRefusals& refusals, bool heldFileIsSaid) {
    if (!refusals.plain.isEmpty() || !heldFileIsSaid || refusals.plainLock.isEmpty())
        return refusals.plain;
    return QStringLiteral("%1, still after %2 seconds")
        .arg(refusals.plainLock)
        .arg(HeldFileWait.count());
}

} // namespace

bool WriterRun::chooseFile(const QString& folder,
                           const std::function<QString(int counter)>& formName, bool mustBeNew,
                           QString& name, QString& path, bool heldFileIsSaid) {
    const auto heldByThisSave = [this](const QString& file) {
        return m_unit.holds(file);
    };
    QString configured;
    const auto formAndNoteConfigured = [&](int counter) {
        QString formed = formName(counter);
        if (counter == 0)
            configured = destinationPath(folder, formed);
        return formed;
    };
    OpenRefusals refusals;
    switch (findFreeName(m_app, folder, formAndNoteConfigured, mustBeNew, name, path,
                         heldByThisSave, &refusals)) {
    case FreeNameResult::LockedOut:
        return lockedOut(configured, refusals, heldFileIsSaid);
    case FreeNameResult::Exhausted:
        if (!refusals.lastAlternate.isEmpty())
            return fail({base::ErrorNumber::PathFileAccess,
                         QStringLiteral("Cannot open %1 nor any of its numbered alternates: %2")
                             .arg(configured, refusals.lastAlternate)});
        return fail({base::ErrorNumber::PathFileAccess,
                     QStringLiteral("Every numbered alternate of %1 is in use").arg(configured)});
    case FreeNameResult::Found:
        break;
    }
    m_alternate = path == configured
                      ? model::AlternateDestination{}
                      : model::AlternateDestination{configured, path,
                                                    alternateReason(refusals, heldFileIsSaid)};
    return true;
}

bool WriterRun::lockedOut(const QString& configured, const OpenRefusals& refusals,
                          bool payrollFile) {
    QString why = alternateReason(refusals, true);
    if (why.isEmpty())
        why = QStringLiteral("it is in use");
    const QString words = QStringLiteral("Cannot write %1: %2. Lockout is on, so no numbered file "
                                         "takes its lines instead")
                              .arg(configured, why);
    m_app.reporter.subLogNotice(words);
    // A payroll file's lockout is the save's failure, in the clock's words too. The archive's
    // writer tells a lockout, which stops it whole, by no failure noted.
    if (payrollFile)
        noteFailure(words);
    return false;
}

void WriterRun::beginRecords(QLatin1StringView firstLine, const QString& path) {
    m_body.clear();
    if (firstLine.isEmpty() || QFileInfo::exists(path))
        return;
    m_body += QByteArrayView(firstLine.data(), firstLine.size());
    m_body += "\r\n";
}

bool WriterRun::appendRecords(const QString& path, platform::journal::FileRole role) {
    QString failure;
    m_refusedIntoAlternate.reset();
    if (m_unit.append(path, m_body.take(), failure, role)) {
        // A program that reads the payroll file alone misses the lines, whether the system
        // refused the file or another program held it locked past the wait.
        if (path == m_alternate.alternate && !m_alternate.refusal.isEmpty()) {
            m_refusedIntoAlternate = m_alternate;
            m_app.reporter.subLogNotice(inAlternateText(m_alternate));
        }
        return true;
    }
    failure = heldByDatabaseWorkerText(m_app.RejectFileHeldByDatabaseWorker, path, failure);
    // The user knows the file they configured, not the alternate it moved on to: a folder that
    // takes no file (a read-only share) refuses both. A unit that takes no file at all (an
    // earlier save's journal waits) says why itself.
    if (path == m_alternate.alternate && !m_unit.changesNothing())
        failure = QStringLiteral("Cannot write %1: it is in use or cannot be opened for "
                                 "writing, and neither can its alternate (%2)")
                      .arg(m_alternate.configured, failure);
    return fail({base::ErrorNumber::PathFileAccess, failure});
}

bool WriterRun::fail(const RuntimeFailure& failure) {
    m_failure = failure.description;
    m_app.reporter.subReportError(false, WriterModule, m_procedure, {}, failure.number,
                                  failure.description);
    return false;
}

namespace {

// What a file that an earlier version's save journal noted without its role is, from what the
// save knows of it, never from its folder alone: a file of an archive folder (`archiveFolderOf`
// names it), the data folder's reject file, a clock's pending record, the run log or the cloud's
// copy of what it served, the program folder's integration queue; any other file a save writes
// is a payroll file (an export slot's file).
std::function<platform::journal::FileRole(const QString& file)>
roleOfUnnotedFile(const model::SettingsRecord& settings,
                  std::function<QString(const QString& file)> archiveFolderOf) {
    return [archiveFolderOf = std::move(archiveFolderOf),
            dataFolder =
                QDir::cleanPath(QFileInfo(settings::strDataFolder(settings)).absoluteFilePath()),
            programFolder = QDir::cleanPath(platform::programFolder())](const QString& file) {
        const QFileInfo info(file);
        const QString name = info.fileName();
        // The data folder's files go by their name in any letter case, as the save finds them.
        const auto dataFile = [&](const QString& dataName) {
            return QDir::cleanPath(info.absolutePath()) == dataFolder &&
                   name.compare(dataName, Qt::CaseInsensitive) == 0;
        };
        if (!archiveFolderOf(file).isEmpty())
            return platform::journal::FileRole::Archive;
        if (dataFile(RejectedTransactionsFile))
            return platform::journal::FileRole::Reject;
        if (QDir::match(QStringLiteral("PendingClockings_*.txt"), name))
            return platform::journal::FileRole::PendingRecord;
        if (dataFile(QString(base::FinishedRunLogName)) ||
            QDir::match(QStringLiteral("TransactionsFromCloud*.txt"), name))
            return platform::journal::FileRole::Other;
        if (QDir::cleanPath(info.absolutePath()) == programFolder &&
            QDir::match(
                {QStringLiteral("DB_Transactions*.txt"), QStringLiteral("API_Transactions*.txt")},
                name))
            return platform::journal::FileRole::Queue;
        return platform::journal::FileRole::Payroll;
    };
}

} // namespace

platform::journal::AppendJournal saveJournal(state::AppContext& app) {
    platform::journal::AppendJournal journal = saveJournal(app.settings, app.log);
    // A run that completes what an earlier one kept says so where that one said it failed.
    journal.completed = [&app](const QString& note) {
        app.reporter.subLogNotice(note);
    };
    return journal;
}

platform::journal::AppendJournal saveJournal(const model::SettingsRecord& settings,
                                             base::LogWriter& log) {
    QStringList folders{platform::programFolder()};
    QStringList exportFolders;
    QStringList archiveFolders;
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        exportFolders << settings.ClockImportExportDir[slot];
        archiveFolders << slotArchiveFolder(slot);
    }
    folders << exportFolders << archiveFolders;
    // An archive copy is the program's own: a folder that fails it is left out of the save, and
    // the payroll files and the other folders go on.
    const auto droppableGroup = [inArchive = platform::journal::filesInFolders(archiveFolders),
                                 inExport = platform::journal::filesInFolders(exportFolders)](
                                    const QString& file) {
        return inArchive(file) && !inExport(file) ? QDir::cleanPath(QFileInfo(file).absolutePath())
                                                  : QString();
    };
    return {platform::programPath(QStringLiteral("SaveInProgress.journal")),
            platform::journal::filesInFolders(folders),
            leftAloneToAuditLog(log),
            leftAloneToAuditLog(log),
            droppableGroup,
            roleOfUnnotedFile(settings, droppableGroup)};
}

std::function<void(const QString& note)> leftAloneToAuditLog(base::LogWriter& log) {
    return [&log](const QString& note) {
        log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, note);
    };
}

bool finishUnit(state::AppContext& app, platform::journal::AppendTransaction& unit,
                const QString& procedure) {
    const std::size_t droppedBefore = unit.dropped().size();
    QString failure;
    const bool flushed = unit.finish(failure);
    if (!flushed)
        app.reporter.subReportError(false, WriterModule, procedure, {},
                                    base::ErrorNumber::PathFileAccess, failure);
    const std::vector<platform::journal::AppendTransaction::DroppedGroup>& dropped = unit.dropped();
    for (auto group = dropped.begin() + qsizetype(droppedBefore); group != dropped.end(); ++group)
        app.reporter.subReportError(false, WriterModule, ArchiveProcedure, {},
                                    base::ErrorNumber::PathFileAccess, group->text());
    return flushed && dropped.size() == droppedBefore;
}

bool syncUnit(state::AppContext& app, platform::journal::AppendTransaction& unit,
              const QString& procedure, QString& failure) {
    if (unit.sync(failure))
        return true;
    app.reporter.subReportError(false, WriterModule, procedure, {},
                                base::ErrorNumber::PathFileAccess, failure);
    return false;
}

} // namespace kl::exporting
