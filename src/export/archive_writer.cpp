#include "export/archive_writer.h"

#include <QDir>

#include "base/file_helpers.h"
#include "export/destination_file.h"
#include "export/export_formats.h"
#include "export/rejected_lines.h"
#include "export/slot_context.h"
#include "export/writer_run.h"
#include "platform/clock.h"
#include "platform/program_folder.h"

namespace kl::exporting {

namespace {

const QString ArchiveFolder = QStringLiteral("Archive");
const QString ArchiveCopyOnly = QStringLiteral("archive copy only, not a payroll file: ");

class ArchiveRun : public WriterRun {
public:
    ArchiveRun(state::AppContext& app, const ClockingText& text,
               platform::journal::AppendTransaction& unit)
        : WriterRun(app, text, unit, ArchiveProcedure) {}

    bool run();

private:
    bool archiveSlot(int slot);
    bool keepRejectedLines(const RejectedLines& rejected, const QString& folder);

    // Why the archive folder itself could not be made, when it could not.
    QString m_archiveFolderFailure;
};

// Why the copy of `folder` was not made: the writer's words, after the folder when they do not
// name it.
QString folderFailureText(const QString& folder, const QString& why) {
    if (why.contains(QDir::cleanPath(folder)))
        return why;
    return QStringLiteral("the archive files in %1 lack them: %2")
        .arg(QDir::cleanPath(folder), why);
}

// A slot that cannot be archived takes back its own appends and leaves the other slots their
// copies: only the folders that failed lack them, each named. A lockout stops every slot.
bool ArchiveRun::run() {
    // Without the archive folder itself, no slot's folder can be made: each is left out of the
    // save with this reason.
    if (!base::subCreateFolder(platform::programPath(ArchiveFolder), m_archiveFolderFailure))
        m_app.reporter.subReportError(false, WriterModule, ArchiveProcedure, {},
                                      base::ErrorNumber::PathFileAccess, m_archiveFolderFailure);
    bool configured = false;
    QStringList failures;
    const std::size_t runStart = m_unit.mark();
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        if (!isSlotConfigured(slot))
            continue;
        configured = true;
        const std::size_t slotStart = m_unit.mark();
        noteFailure({});
        if (archiveSlot(slot))
            continue;
        // A file in use under the lockout stops the writer whole, the slots before it too, as
        // it stops the export; it is the one failure that leaves no words.
        if (this->failure().isEmpty()) {
            m_unit.rollBack(runStart);
            return false;
        }
        m_unit.rollBack(slotStart);
        failures << folderFailureText(slotArchiveFolder(slot), this->failure());
    }
    if (!configured)
        noteFailure(QStringLiteral("no export destination is configured, so no archive file "
                                   "takes them"));
    else if (!failures.isEmpty())
        noteFailure(failures.join(QStringLiteral("; ")));
    return configured && failures.isEmpty();
}

bool ArchiveRun::archiveSlot(int slot) {
    const ExportFormat& format = exportFormatOf(m_app.settings.TransFileFormat[slot]);
    const QString folder = slotArchiveFolder(slot);
    QString name = format.archiveName.form(platform::Clock::now());
    const QString configuredName = name;
    bool folderReady = false;
    QString folderFailure = m_archiveFolderFailure;
    if (folderFailure.isEmpty())
        subFileArchive(m_app, name, folder, name, folderReady, folderFailure);

    LayoutContext context(m_app.log);
    context.turns = &m_turns;
    if (!prepareSlotContext(m_app, format, slot, m_text, context))
        return fail(context.failure);

    // Each retry numbers the name of the attempt before, so the numbers add up.
    const auto formName = [&name](int counter) {
        name = numberedName(name, counter);
        return name;
    };
    QString chosen;
    QString path = destinationPath(folder, name);
    // A folder that takes no file (it cannot be made, or refuses every name) is left out of the
    // save as one that refuses a write: its lines wait for a later save. A file in use under the
    // lockout stops the writer whole, and says nothing.
    QString leftOut = folderFailure;
    if (folderReady && !chooseFile(folder, formName, false, chosen, path)) {
        if (failure().isEmpty())
            return false;
        leftOut = failure();
        path = destinationPath(folder, configuredName);
    }

    RejectedLines rejected(m_text.lines().size(), platform::Clock::now());
    context.rejected = &rejected;
    // The data folder's reject file says what reached payroll; these records say they are the
    // archive's, so no clerk keys a clocking in from both.
    context.destination = ArchiveCopyOnly + path;
    beginRecords(format.archiveFirstLine, path);
    qsizetype written = 0;
    if (!format.archiveAsItCame ||
        !appendTextAsItCame(m_text, format.archiveAsItCame, context, m_body, written))
        layOutText(m_text, format.archiveLayout, context, m_body, written);
    if (!leftOut.isEmpty()) {
        if (!m_unit.leaveOut(path, m_body.take(), leftOut))
            return fail({base::ErrorNumber::PathFileAccess, leftOut});
        noteFailure({});
    } else if (!appendRecords(path, platform::journal::FileRole::Archive)) {
        return false;
    }
    return rejected.lineCount() == 0 || keepRejectedLines(rejected, folder);
}

// The clockings the export took but this archive copy could not: kept whole, with the reason,
// beside the archive files, so the archive still accounts for every one of them.
bool ArchiveRun::keepRejectedLines(const RejectedLines& rejected, const QString& folder) {
    m_body.clear();
    m_body += QByteArrayView(rejected.records());
    return appendRecords(
        base::strFileAppendName(folder, QStringLiteral("/"), RejectedTransactionsFile),
        platform::journal::FileRole::Archive);
}

} // namespace

QString slotArchiveFolder(int slot) {
    const QString leaf =
        slot == 0 ? QStringLiteral("Primary") : QStringLiteral("Alternate") + QString::number(slot);
    return base::strFileAppendName(platform::programPath(ArchiveFolder), QStringLiteral("/"), leaf);
}

bool blnWritePacketToArchiveFile(state::AppContext& app, const QString& text) {
    return runTrapped(app, ArchiveProcedure,
                      [&] { return blnWritePacketToArchiveFile(app, ClockingText(text)); });
}

bool blnWritePacketToArchiveFile(state::AppContext& app, const ClockingText& text) {
    if (text.isEmpty() && !app.settings.CreateZeoLengthExportsEnabled)
        return true;
    platform::journal::AppendTransaction unit(saveJournal(app));
    QString failure;
    if (!writeArchiveFiles(app, text, unit, failure) ||
        !syncUnit(app, unit, ArchiveProcedure, failure))
        return false;
    // All or nothing: a folder the sync left out takes the others' copies back.
    if (!unit.dropped().empty()) {
        for (const platform::journal::AppendTransaction::DroppedGroup& dropped : unit.dropped())
            app.reporter.subReportError(false, WriterModule, ArchiveProcedure, {},
                                        base::ErrorNumber::PathFileAccess, dropped.failure);
        unit.rollBack();
        return false;
    }
    return finishUnit(app, unit, ArchiveProcedure);
}

bool writeArchiveFiles(state::AppContext& app, const ClockingText& text,
                       platform::journal::AppendTransaction& unit, QString& failure) {
    if (text.isEmpty() && !app.settings.CreateZeoLengthExportsEnabled)
        return true;
    return runTrapped(app, ArchiveProcedure, [&] {
        ArchiveRun run(app, text, unit);
        if (run.run())
            return true;
        failure = run.failure();
        return false;
    });
}

void subFileArchive(state::AppContext& app, const QString& fileName, const QString& folder,
                    const QString& targetName, bool& done, QString& failure) {
    done = false;
    if (!base::subCreateFolder(folder, failure)) {
        app.reporter.subReportError(
            false, WriterModule,
            QStringLiteral("subFileArchive(%1, %2, %3)").arg(fileName, folder, targetName), {},
            base::ErrorNumber::PathFileAccess, failure);
        return;
    }
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                        QStringLiteral("strTarget: ") +
                            base::strFileAppendName(folder, QStringLiteral("/"), targetName));
    done = true;
}

} // namespace kl::exporting
