/*
 * Two ways a download's clocking block is saved. ExportClockingWriters builds a new ClockingSink
 * for each save, with archive copies on and `clears` passed through, opens it, saves the block,
 * then flushes it but keeps it until the next save replaces it. NotBuiltClockingWriters writes
 * nothing, reports that through the app's reporter, and returns a default-built result.
 */
#include "legacy/commands/clocking_writers.h"

#include "model/clock_record.h"
#include "state/app_context.h"

namespace kl::legacy::commands {

device_common::SinkResult
ExportClockingWriters::save(state::AppContext& app, const model::ClockRecord& clock, bool clears,
                            const QList<device_common::SinkRecord>& block) {
    // Assigning the new sink destroys the one kept from the previous save, so every download gets
    // a sink of its own.
    m_sink = std::make_unique<device_common::ClockingSink>(
        app, clock,
        device_common::ClockingSink::Options{
            .clears = clears, .archive = true, .extraWrite = {}, .deadline = {}});
    device_common::SinkResult result;
    // A failed open leaves its failure in `result`, and the sink is dropped so no unopened sink is
    // kept for the next save.
    if (!m_sink->open(result.failure)) {
        m_sink.reset();
        return result;
    }
    result = m_sink->save(block);
    // The sink outlives the save, until the next one: its files are not left locked meanwhile.
    m_sink->flushSaved();
    return result;
}

device_common::SinkResult NotBuiltClockingWriters::save(state::AppContext& app,
                                                        const model::ClockRecord&, bool,
                                                        const QList<device_common::SinkRecord>&) {
    const QString procedure = QStringLiteral("blnWritePacketToEmpRecsFile");
    // The block is not written; the report is the only trace of this save.
    app.reporter.subReportError(false, QStringLiteral("frmComms"), procedure + QStringLiteral("()"),
                                QString(), 0,
                                procedure + QStringLiteral(" is not wired: clockings not written"));
    return {};
}

} // namespace kl::legacy::commands
