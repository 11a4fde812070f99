#pragma once

#include <QLatin1StringView>

#include "export/clocking_line.h"

namespace kl::exporting {

// How a consumer wants field 5, the time, to look.
enum class TimeCheck {
    // The time is not checked here: a layout that writes it reads it (readClockingMoment).
    None,
    // Three parts separated by ":", each numeric, none beyond the day (hour 24, minute 60): the
    // consumer writes the time as it came, so no payroll could hold such a time.
    ThreeNumericParts,
    // Three parts separated by ":", hour and minute numeric (the seconds are not examined); the
    // consumer reads the time's numbers itself.
    ThreePartsHourMinuteNumeric,
};

// The checks a consumer applies to a clocking line before it writes it. Each consumer (the
// queue and every layout) names its set as data: a line that fails them is kept aside with
// the reason failedCheck gives, whatever the format, so no line can stop a writer. A layout
// that reads fields unchecked names at least the fields it reads and the date.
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

// Reasons in the reject file for the lines a consumer's checks refuse.
inline constexpr QLatin1StringView TooFewFields("too few fields");
inline constexpr QLatin1StringView NoValidDate("no valid date");
inline constexpr QLatin1StringView NoThreePartTime("time is not hours, minutes and seconds");
inline constexpr QLatin1StringView NoTimeOfDay("no such time of day");

// Why the line fails `checks`, for the reject file; empty when it passes them. Inline, so a
// layout's own checks, known when it is compiled, cost only the tests they make.
inline QLatin1StringView failedCheck(const ClockingLine& line, const LineChecks& checks) {
    if (checks.maxLength > 0 && line.text().size() > checks.maxLength)
        return QLatin1StringView("longer than 250 characters");
    if (checks.minFields > 0 && line.fieldCount() < checks.minFields)
        return TooFewFields;
    if (checks.maxFields > 0 && line.fieldCount() > checks.maxFields)
        return QLatin1StringView("too many fields");
    if (checks.numericClockReference && (line.field(1).size() != 9 || !isNumeric(line.field(1))))
        return QLatin1StringView("clock reference is not a 9-character number");
    if (checks.singleCharDirection && line.field(2).size() > 1)
        return QLatin1StringView("direction longer than one character");
    if (checks.cardRequired && line.field(3).isEmpty())
        return QLatin1StringView("no card");
    if (checks.validDate && !line.date().valid)
        return NoValidDate;
    switch (checks.time) {
    case TimeCheck::None:
        return {};
    case TimeCheck::ThreeNumericParts:
        if (line.timeShape() != TimeShape::AllNumeric)
            return NoThreePartTime;
        break;
    case TimeCheck::ThreePartsHourMinuteNumeric:
        return line.timeShape() == TimeShape::Other ? NoThreePartTime : QLatin1StringView();
    }
    if (line.hasTimeBeyondTheDay())
        return NoTimeOfDay;
    return {};
}

} // namespace kl::exporting
