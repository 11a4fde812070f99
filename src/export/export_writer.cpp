/*
 * Writes one clocking text to the integration queue file and to each configured export slot as
 * part of one journal unit, then keeps the lines any destination refused in the reject file.
 * ExportRun, built on WriterRun, visits the queue first, then the slots in index order, then the
 * reject file. Each destination chooses its file, begins its records, lays the text out into the
 * shared body buffer and appends that buffer under its file role. The first failure ends the run,
 * and refusals() is read only after a run that succeeded.
 */
#include "export/export_writer.h"

#include <QFileInfo>

#include "export/adp_layout.h"
#include "export/destination_file.h"
#include "export/export_formats.h"
#include "export/integration_queue.h"
#include "export/rejected_lines.h"
#include "export/slot_context.h"
#include "export/writer_run.h"
#include "platform/clock.h"
#include "platform/program_folder.h"

namespace kl::exporting {

namespace {

// Name under which the run, its trap and the unit's sync and finish report.
const QString Procedure = QStringLiteral("blnWritePacketToEmpRecsFile()");

// Default-constructed record the queue path points at when its mode reads no clock record, so
// prepareQueueIdentity always receives a valid reference.
const model::ClockRecord NoClock;

// Copies slot `slot` of each per-slot ADP setting; `slot` must lie within those arrays.
AdpSlotSettings adpSettingsOf(const model::SettingsRecord& settings, int slot) {
    return {settings.ServerID[slot],    settings.ClientID[slot],     settings.ClientName[slot],
            settings.ContactName[slot], settings.ContactPhone[slot], settings.ContactEmail[slot],
            settings.ADPTestMode[slot]};
}

class ExportRun : public WriterRun {
public:
    // The reject collector gets the text's line count and one moment taken when the run is built.
    ExportRun(state::AppContext& app, const ClockingText& text,
              platform::journal::AppendTransaction& unit)
        : WriterRun(app, text, unit, Procedure),
          m_rejected(text.lines().size(), platform::Clock::now()) {}

    bool run();
    // Depends on m_destinations, so it only means something once run() has visited every
    // destination.
    ExportRefusals refusals() const {
        return {m_rejected.lineCount(), m_rejected.refusedByEvery(m_destinations),
                m_rejected.refusedWhereAnotherTook(m_destinations), m_inAlternates};
    }

private:
    bool writeQueue();
    bool writeSlot(int slot);
    bool keepRejectedLines();
    // Lays the text out for the file at `path`, keeping the lines it refuses; the reject file
    // names the folder too, as slots of one format in different folders share the file name.
    void layOut(LineLayout layout, WritesAsItCame asItCame, const QString& path,
                LayoutContext& context, qsizetype& written);

    RejectedLines m_rejected;
    // The queue and the slots written.
    int m_destinations = 0;
    QList<model::AlternateDestination> m_inAlternates;
};

// A false from any destination returns at once, leaving later slots and the reject file unwritten.
// With zero destinations the result is false, even for an empty text; keepRejectedLines runs only
// when at least one destination was written.
bool ExportRun::run() {
    if (isQueueWritten(m_app.ExtDbSettings)) {
        ++m_destinations;
        if (!writeQueue())
            return false;
    }
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        if (!isSlotConfigured(slot))
            continue;
        ++m_destinations;
        if (!writeSlot(slot))
            return false;
    }
    return m_destinations > 0 && keepRejectedLines();
}

// Every destination records its refusals in the same collector, tagged with this path. Without an
// as-it-came test, or when appendTextAsItCame returns false, each line goes through the layout.
void ExportRun::layOut(LineLayout layout, WritesAsItCame asItCame, const QString& path,
                       LayoutContext& context, qsizetype& written) {
    context.rejected = &m_rejected;
    context.destination = path;
    if (!asItCame || !appendTextAsItCame(m_text, asItCame, context, m_body, written))
        layOutText(m_text, layout, context, m_body, written);
}

// Nothing refused leaves the reject file untouched. The body buffer still holds the last
// destination's records, so it is emptied before the reject records go in.
bool ExportRun::keepRejectedLines() {
    if (m_rejected.lineCount() == 0)
        return true;
    QString path;
    QString failure;
    if (!rejectedTransactionsPath(m_app.settings, path, failure))
        return fail({base::ErrorNumber::PathNotFound, failure});
    m_body.clear();
    m_body += QByteArrayView(m_rejected.records());
    return appendRecords(path, platform::journal::FileRole::Reject);
}

// The queue file lives in the program folder, is begun with no first line, and every line goes
// through queueLine.
bool ExportRun::writeQueue() {
    const QString& mode = m_app.ExtDbSettings.ConnectionType;
    LayoutContext context(m_app.log);
    context.turns = &m_turns;
    // The clock is looked up only for modes that take field 1 from its record.
    const model::ClockRecord* clock = &NoClock;
    if (queueNeedsClockRecord(mode) && !exportClock(m_app, clock, context.failure))
        return fail(context.failure);
    prepareQueueIdentity(mode, *clock, context);

    QString name;
    QString path;
    if (!chooseFile(
            platform::programFolder(), [&](int counter) { return queueFileName(mode, counter); },
            false, name, path))
        return false;
    beginRecords({}, path);
    qsizetype written = 0;
    layOut(queueLine, nullptr, path, context, written);
    return appendRecords(path, platform::journal::FileRole::Queue);
}

// A missing folder fails before any file of this slot is chosen.
bool ExportRun::writeSlot(int slot) {
    const model::SettingsRecord& settings = m_app.settings;
    const ExportFormat& format = exportFormatOf(settings.TransFileFormat[slot]);
    const QString& folder = settings.ClockImportExportDir[slot];
    // The device is cleared only when every configured destination got the clockings.
    if (!QFileInfo(folder).isDir())
        return fail({base::ErrorNumber::PathNotFound,
                     QStringLiteral("The folder of export slot %1 does not exist: %2")
                         .arg(slot)
                         .arg(folder)});

    LayoutContext context(m_app.log);
    context.turns = &m_turns;
    if (!prepareSlotContext(m_app, format, slot, m_text, context))
        return fail(context.failure);

    const AdpSlotSettings adp = adpSettingsOf(settings, slot);
    if (format.isAdp && !adpFileNamePartsAreSafe(adp, context.failure))
        return fail(context.failure);
    // Each counter tried re-reads the clock, so a numbered alternate may carry a later stamp than
    // the first name.
    const auto formName = [&](int counter) {
        if (format.isAdp)
            return adpFileNameWithWait(adp, folder, counter, context.fileTime);
        return numberedName(format.exportName.form(platform::Clock::now()), counter);
    };
    QString name;
    QString path;
    if (!chooseFile(folder, formName, format.isAdp, name, path, true))
        return false;

    // For ADP the HEADR record follows the first line, and the trailer comes after the layout
    // because it needs the count layOut leaves in `written` (three lines written give a trailer
    // built from 3).
    beginRecords(format.exportFirstLine, path);
    if (format.isAdp) {
        QByteArray header;
        if (!adpHeaderRecord(adp, name, context.fileTime, header, context.failure))
            return fail(context.failure);
        m_body += header;
        m_body += "\r\n";
    }
    qsizetype written = 0;
    layOut(format.exportLayout, format.exportAsItCame, path, context, written);
    if (format.isAdp) {
        m_body += adpTrailerRecord(written);
        m_body += "\r\n";
    }
    if (!appendRecords(path, platform::journal::FileRole::Payroll))
        return false;
    // A slot whose lines went to a numbered alternate is listed for the caller.
    if (refusedIntoAlternate())
        m_inAlternates << *refusedIntoAlternate();
    return true;
}

} // namespace

// Reads the text into a ClockingText inside the same trap as the writing.
bool blnWritePacketToEmpRecsFile(state::AppContext& app, const QString& text) {
    return runTrapped(app, Procedure,
                      [&] { return blnWritePacketToEmpRecsFile(app, ClockingText(text)); });
}

// Nothing to write returns before a journal unit is opened. A failed write or sync returns false
// without finishing the unit; the refusals are not used here.
bool blnWritePacketToEmpRecsFile(state::AppContext& app, const ClockingText& text) {
    if (text.isEmpty() && !app.settings.CreateZeoLengthExportsEnabled)
        return true;
    platform::journal::AppendTransaction unit(saveJournal(app));
    ExportRefusals refusals;
    QString failure;
    if (!writeExportFiles(app, text, unit, refusals, failure) ||
        !syncUnit(app, unit, Procedure, failure))
        return false;
    return finishUnit(app, unit, Procedure);
}

bool writeExportFiles(state::AppContext& app, const ClockingText& text,
                      platform::journal::AppendTransaction& unit, ExportRefusals& refusals,
                      QString& failure) {
    // Cleared first, so a failure or an empty text leaves no refusals from an earlier call.
    refusals = {};
    if (text.isEmpty() && !app.settings.CreateZeoLengthExportsEnabled)
        return true;
    return runTrapped(app, Procedure, [&] {
        ExportRun run(app, text, unit);
        if (!run.run()) {
            failure = run.failure();
            return false;
        }
        refusals = run.refusals();
        return true;
    });
}

} // namespace kl::exporting
