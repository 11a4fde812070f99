#include "export/line_checks.h"

namespace kl::exporting {

bool passesChecks(const ClockingLine& line, const LineChecks& checks) {
    if (checks.maxLength > 0 && line.text().size() > checks.maxLength)
        return false;
    if (checks.minFields > 0 && line.fieldCount() < checks.minFields)
        return false;
    if (checks.maxFields > 0 && line.fieldCount() > checks.maxFields)
        return false;
    if (checks.numericClockReference && (line.field(1).size() != 9 || !isNumeric(line.field(1))))
        return false;
    if (checks.singleCharDirection && line.field(2).size() > 1)
        return false;
    if (checks.cardRequired && line.field(3).isEmpty())
        return false;
    if (checks.validDate && !line.date().valid)
        return false;
    switch (checks.time) {
    case TimeCheck::None:
        return true;
    case TimeCheck::ThreeNumericParts:
        return line.timeShape() == TimeShape::AllNumeric;
    case TimeCheck::ThreePartsHourMinuteNumeric:
        return line.timeShape() != TimeShape::Other;
    }
    return false;
}

} // namespace kl::exporting
