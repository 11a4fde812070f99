#pragma once

#include <QLatin1StringView>

#include "export/clocking_line.h"
#include "export/line_layout.h"

namespace kl::exporting {

// The one way every consumer of clocking lines (each layout and the queue) reads a line's date
// and time and refuses a line it cannot write: it names what it needs as LineRules and calls
// takeLine, so a time means the same in every format and a refused line always reaches the
// reject file with its reason.

// How a consumer takes field 5, the time, as the line's reading of it (readTimeText) gives it.
enum class TimeRule : quint8 {
    // Not examined.
    None,
    // Written as it came: a 24-hour "H:M:S" that reads as a time of day, so that a payroll reading
    // the text finds the time it means (24:00, AM/PM and "H:M" are kept aside).
    AsItCame,
    // Read for what it means, and given as three parts: KRONOS's own rule.
    ThreeParts,
    // Read for what it means, in any form the reader reads.
    AnyForm,
};

// The checks a consumer applies to a clocking line before it writes it, as data: a line that
// fails them is kept aside with the reason failedCheck gives, whatever the format, so no line
// can stop a writer. A layout that reads fields unchecked names at least the fields it reads
// and the date.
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
    TimeRule time = TimeRule::None;
    // A date before 2005 gets ten years added before anything else is made of the moment (only
    // for the rules that read the time for what it means).
    bool tenYearRule = false;
};

// How a consumer's audit log says a line it refused.
enum class RefusalLog : quint8 {
    // "Pruning bad transaction - " and the line.
    WithLine,
    // "Pruning bad transaction" alone.
    Bare,
    // "Problem record skipped " and the line.
    Skipped,
};

// What a consumer needs of a line to write it.
struct LineRules {
    LineChecks checks;
    // The fields whose characters it copies into its record or reads unchecked: a quote or a
    // control character there refuses the line.
    FieldSet reads = AllFields;
    RefusalLog log = RefusalLog::WithLine;
};

// The length every checked consumer allows a line.
constexpr qsizetype MaxCheckedLineLength = 250;

// Reasons in the reject file for the lines a consumer's rules refuse.
inline constexpr QLatin1StringView TooFewFields("too few fields");
inline constexpr QLatin1StringView NoValidDate("no valid date");
inline constexpr QLatin1StringView NoThreePartTime("time is not hours, minutes and seconds");
inline constexpr QLatin1StringView NoTimeOfDay("no such time of day");
inline constexpr QLatin1StringView NoTime("no time");
inline constexpr QLatin1StringView BlankInsideTime("a blank inside the time");
inline constexpr QLatin1StringView LeapSecondTime("a leap second (second 60), which payroll "
                                                  "cannot hold");
inline constexpr QLatin1StringView TimeNotHoursAndMinutes("time is not hours and minutes");
inline constexpr QLatin1StringView NoDateAfterYearRule("no such date after adding ten years");
inline constexpr QLatin1StringView PastTheLastYear("a date after the year 9999, which payroll "
                                                   "cannot hold");

// A clocking's date and time as fields 4 and 5 mean them.
struct ClockingMoment {
    ClockingDate date;
    ClockingTime time;
};

// Why the line fails `checks`, for the reject file; empty when it passes them. The time is
// judged here only for its form; what it means is readClockingMoment's. Inline, so a consumer's
// own checks, known when it is compiled, cost only the tests they make.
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
    const TimeText& time = line.time();
    switch (checks.time) {
    case TimeRule::None:
    case TimeRule::AnyForm:
        return {};
    case TimeRule::AsItCame:
        if (time.isPlainTimeOfDay())
            return {};
        if (time.twoParts || time.halfOfDay)
            return NoThreePartTime;
        return time.reading == TimeReading::PastTheDay || time.reading == TimeReading::EndOfDay ||
                       time.reading == TimeReading::LeapSecond
                   ? NoTimeOfDay
                   : NoThreePartTime;
    case TimeRule::ThreeParts:
        return time.twoParts || time.reading == TimeReading::Empty ||
                       time.reading == TimeReading::Unreadable
                   ? NoThreePartTime
                   : QLatin1StringView();
    }
    return {};
}

// Reads the line's date and time into `moment`: with `tenYearRule` a date before 2005 first gets
// ten years added, and only then is the end of a day the next day's 00:00:00, so the end of a day
// is always a minute after its 23:59. The reason it cannot, for the reject file, or empty when
// it can; no date past the year 9999 is read, so no record outgrows its width.
QLatin1StringView readClockingMoment(const ClockingLine& line, bool tenYearRule,
                                     ClockingMoment& moment);

// Answers Refused for `reason`, the line logged as `log` says.
LineVerdict refuseLine(const ClockingLine& line, LayoutContext& context, RefusalLog log,
                       QLatin1StringView reason);

// True when the line can be written under `rules`, with `moment` its date and time when the
// rules read the time for what it means; false with the line refused (refuseLine): the
// consumer answers LineVerdict::Refused.
bool takeLine(const ClockingLine& line, const LineRules& rules, LayoutContext& context,
              ClockingMoment& moment);

// takeLine for a consumer that writes the date and time as they came.
inline bool takeLine(const ClockingLine& line, const LineRules& rules, LayoutContext& context) {
    ClockingMoment unread;
    return takeLine(line, rules, context, unread);
}

} // namespace kl::exporting
