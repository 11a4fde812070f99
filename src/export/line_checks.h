#pragma once

#include <QLatin1StringView>

#include "export/clocking_line.h"

namespace kl::exporting {

// How a consumer wants field 5, the time, to look.
enum class TimeCheck {
    None,
    // Three parts separated by ":", each numeric.
    ThreeNumericParts,
    // Three parts separated by ":", hour and minute numeric (the seconds are not examined).
    ThreePartsHourMinuteNumeric,
};

// The checks a consumer applies to a clocking line before it writes it. Each consumer (the
// queue and every delimited or KRONOS layout) names its set as data.
struct LineChecks {
    // At most this many characters; 0 leaves the length unchecked.
    qsizetype maxLength = 0;
    // The number of fields lies in [minFields, maxFields]; 0 leaves that bound open.
    qsizetype minFields = 0;
    qsizetype maxFields = 0;
    // Field 1 is numeric and exactly 9 characters long (a clock address such as 0001.0002).
    bool numericClockReference = false;
    // Field 2 is at most one character long.
    bool singleCharDirection = false;
    // Field 3 is not empty.
    bool cardRequired = false;
    // Field 4 is a valid date.
    bool validDate = false;
    TimeCheck time = TimeCheck::None;
};

// The length every checked consumer allows a line.
constexpr qsizetype MaxCheckedLineLength = 250;

// Why the line fails `checks`, for the reject file; empty when it passes them. Inline, so a
// layout's own checks, known when it is compiled, cost only the tests they make.
inline QLatin1StringView failedCheck(const ClockingLine& line, const LineChecks& checks) {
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
