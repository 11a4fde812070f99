/*
 * Returns the reason a clocking line fails a set of checks, for the reject file, or an empty view
 * when it passes them.
 */
#include "export/line_checks.h"

namespace kl::exporting {

// Only the first failing check is reported, length and field counts before the field tests: a
// 9-field line without a card gives "too few fields" when minFields is 10.
// ThreePartsHourMinuteNumeric refuses only TimeShape::Other.
QLatin1StringView failedCheck(const ClockingLine& line, const LineChecks& checks) {
    if (checks.maxLength > 0 && line.text().size() > checks.maxLength)
        return QLatin1StringView("longer than 250 characters");
    if (checks.minFields > 0 && line.fieldCount() < checks.minFields)
        return QLatin1StringView("too few fields");
    if (checks.maxFields > 0 && line.fieldCount() > checks.maxFields)
        return QLatin1StringView("too many fields");
    if (checks.numericClockReference && (line.field(1).size() != 9 || !isNumeric(line.field(1))))
        return QLatin1StringView("clock reference is not a 9-character number");
    if (checks.singleCharDirection && line.field(2).size() > 1)
        return QLatin1StringView("direction longer than one character");
    if (checks.cardRequired && line.field(3).isEmpty())
        return QLatin1StringView("no card");
    if (checks.validDate && !line.date().valid)
        return QLatin1StringView("no valid date");
    const QLatin1StringView badTime("time is not hours, minutes and seconds");
    switch (checks.time) {
    case TimeCheck::None:
        break;
    case TimeCheck::ThreeNumericParts:
        if (line.timeShape() != TimeShape::AllNumeric)
            return badTime;
        break;
    case TimeCheck::ThreePartsHourMinuteNumeric:
        if (line.timeShape() == TimeShape::Other)
            return badTime;
        break;
    }
    return {};
}

} // namespace kl::exporting
