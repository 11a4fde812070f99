/*
 * Readies a LayoutContext for one export slot before its lines are laid out, and finds the clock
 * being exported. prepareSlotContext logs the format's note and copies the slot's notes switch.
 * Then, as the format's flags ask, it fills the clock name through exportClock and
 * clockNameOrAddress, and the employees through loadMappedEmployees. Any failure is left in
 * context.failure with false returned, so callers check the result before writing lines.
 */
#include "export/slot_context.h"

#include "export/employee_mapping.h"
#include "export/export_formats.h"
#include "state/app_context.h"

namespace kl::exporting {

bool exportClock(const state::AppContext& app, const model::ClockRecord*& clock,
                 RuntimeFailure& failure) {
    const qint32 index = app.run.ExportClockIndex;
    // An index the clock table does not hold stops here, before the table is indexed with it.
    if (!model::isClockIndex(app.ClockTable, index)) {
        failure = {base::ErrorNumber::SubscriptOutOfRange,
                   QStringLiteral("Subscript out of range: no clock at index %1").arg(index)};
        return false;
    }
    clock = &app.ClockTable[index];
    return true;
}

QByteArray firstNonEmptyOrNotSet(const QString& first, const QString& second) {
    if (!first.isEmpty())
        return first.toLatin1();
    if (!second.isEmpty())
        return second.toLatin1();
    return QByteArrayLiteral("[NOT SET]");
}

QByteArray clockNameOrAddress(const model::ClockRecord& clock) {
    return firstNonEmptyOrNotSet(clock.ClockName, clock.IPAddress);
}

bool prepareSlotContext(state::AppContext& app, const ExportFormat& format, int slot,
                        const ClockingText& text, LayoutContext& context) {
    if (!format.note.isEmpty())
        context.writeLog(format.note);
    context.notesEnabled = app.settings.NotesEnabled[slot];
    if (format.needsClockName) {
        const model::ClockRecord* clock = nullptr;
        if (!exportClock(app, clock, context.failure))
            return false;
        // The name wins over the IP address; a clock with neither is written as "[NOT SET]".
        context.clockName = FieldReplacement(clockNameOrAddress(*clock));
    }
    if (format.needsEmployees) {
        QString mappingFailure;
        context.employees = loadMappedEmployees(app, mappingFailure);
        if (!context.employees) {
            context.writeLog(QStringLiteral("Error Employee.txt doesn't exist!"));
            if (!mappingFailure.isEmpty())
                context.writeLog(mappingFailure);
            // With no clocking lines the missing employee data is only logged and the slot still
            // prepares; only a text with lines makes it a PathNotFound failure.
            if (!text.lines().empty()) {
                QString why = QStringLiteral("Employee.txt or employee_mapping.txt is missing "
                                             "for the RITEQ v2 export of slot %1")
                                  .arg(slot);
                if (!mappingFailure.isEmpty())
                    why += QStringLiteral(": ") + mappingFailure;
                context.failure = {base::ErrorNumber::PathNotFound, why};
                return false;
            }
        }
    }
    return true;
}

} // namespace kl::exporting
