#include "export/fixed_layouts.h"

#include "export/line_checks.h"

namespace kl::exporting {

namespace {

constexpr LineChecks KronosChecks{.maxLength = MaxCheckedLineLength,
                                  .minFields = 10,
                                  .maxFields = 11,
                                  .cardRequired = true,
                                  .validDate = true,
                                  .time = TimeCheck::ThreePartsHourMinuteNumeric};

// What the layouts that take the time by position need to write a line at all: the fields
// they read, a date and a time of day whose hour and minute are numbers (a one-digit hour is
// still written by position).
constexpr LineChecks PositionalChecks{
    .minFields = 5, .validDate = true, .time = TimeCheck::ThreePartsHourMinuteNumeric};
constexpr LineChecks DrakeChecks{
    .minFields = 7, .validDate = true, .time = TimeCheck::ThreePartsHourMinuteNumeric};

// The fields each layout copies from or reads unchecked: the date (4) and the time (5)
// always, the clock reference (1), the card (3) and a job field where the layout writes them.
constexpr FieldSet PayGlobalReads = fieldSet({1, 3, 4, 5});
constexpr FieldSet PayrollMetricsReads = fieldSet({3, 4, 5});
constexpr FieldSet AmanoReads = fieldSet({1, 3, 4, 5});
constexpr FieldSet DrakeReads = fieldSet({1, 3, 4, 5, 7});

// Field 4, valid, with the year-number rule. False with `verdict` set when the rule makes it
// no date.
bool yearRuleDate(const ClockingLine& line, LayoutContext& context, ClockingDate& date,
                  LineVerdict& verdict) {
    if (!applyYearNumberRule(line.date(), date)) {
        verdict = context.refuse(line, NoDateAfterYearRule);
        return false;
    }
    return true;
}

// Reads field 4 with the year-number rule for a layout that reads `read` and needs what
// `checks` asks. False with `verdict` set when the line cannot be written.
bool readRuleDate(const ClockingLine& line, const LineChecks& checks, FieldSet read,
                  LayoutContext& context, ClockingDate& date, LineVerdict& verdict) {
    if (context.refusesUnsafe(line, read)) {
        verdict = LineVerdict::Refused;
        return false;
    }
    if (const QLatin1StringView why = failedCheck(line, checks); !why.isEmpty()) {
        verdict = context.refuse(line, why);
        return false;
    }
    return yearRuleDate(line, context, date, verdict);
}

// year, "-", month, "-", day, `separator`, hour, ":", minute, ":", second (time by position).
void appendDateTime(RecordBuffer& out, const ClockingDate& date, char separator,
                    QByteArrayView time) {
    out.appendNumber(date.year, 4);
    out += '-';
    out.appendNumber(date.month, 2);
    out += '-';
    out.appendNumber(date.day, 2);
    out += separator;
    out += midText(time, 1, 2);
    out += ':';
    out += midText(time, 4, 2);
    out += ':';
    out += midText(time, 7, 2);
}

bool allDigits(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// `value` with at least `width` digits, zero-padded, after its sign.
void appendWholeNumber(RecordBuffer& out, qint64 value, int width) {
    if (value < 0)
        out += '-';
    out.appendNumber(value < 0 ? -value : value, width);
}

// A card of digits as a number of at least 11 digits with leading zeros; any other numeric
// text rounded to a whole number first; a card that is no number as it came.
void appendPayGlobalCard(RecordBuffer& out, QByteArrayView card) {
    if (allDigits(card)) {
        qsizetype firstSignificant = 0;
        while (firstSignificant < card.size() - 1 && card[firstSignificant] == '0')
            ++firstSignificant;
        const QByteArrayView digits = card.sliced(firstSignificant);
        for (qsizetype pad = digits.size(); pad < 11; ++pad)
            out += '0';
        out += digits;
        return;
    }
    qint64 number = 0;
    if (!readWholeNumber(card, number)) {
        out += card;
        return;
    }
    appendWholeNumber(out, number, 11);
}

// The hour read as a number: "08" gives 8.
void appendHourAsNumber(RecordBuffer& out, QByteArrayView hour) {
    qint64 value = 0;
    readWholeNumber(hour, value);
    appendWholeNumber(out, value, 1);
}

// day without a leading zero, "/", two-digit month, "/", year.
void appendKronosDate(RecordBuffer& out, const ClockingDate& date) {
    out.appendNumber(date.day, 1);
    out += '/';
    out.appendNumber(date.month, 2);
    out += '/';
    out.appendNumber(date.year, 4);
}

bool kronosLineReady(const ClockingLine& line, int lastField, LayoutContext& context,
                     ClockingDate& date, LineVerdict& verdict) {
    if (const QLatin1StringView why = failedCheck(line, KronosChecks); !why.isEmpty()) {
        verdict = context.prune(why);
        return false;
    }
    if (context.refusesUnsafe(line, fieldSet({3, 4, 5, lastField}))) {
        verdict = LineVerdict::Refused;
        return false;
    }
    return yearRuleDate(line, context, date, verdict);
}

// The time's parts before the first and second ":" (the checks made sure there are three).
void splitHourMinute(QByteArrayView time, QByteArrayView& hour, QByteArrayView& minute) {
    const qsizetype first = findByte(time, ':');
    const qsizetype second = findByte(time, ':', first + 1);
    hour = time.first(first);
    minute = time.sliced(first + 1, second - first - 1);
}

bool equalsLetter(QByteArrayView text, char upper) {
    return text.size() == 1 && (text[0] & ~0x20) == upper;
}

QByteArrayView drakeDirectionCode(const ClockingLine& line) {
    const QByteArrayView direction = line.field(2);
    if (line.field(6).isEmpty()) {
        const bool in =
            direction.isEmpty() || equalsLetter(direction, 'I') || equalsLetter(direction, 'F');
        return in ? "i" : "o";
    }
    return equalsLetter(direction, 'O') ? "o" : "t";
}

} // namespace

LineVerdict payGlobalLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    ClockingDate date;
    LineVerdict verdict;
    if (!readRuleDate(line, PositionalChecks, PayGlobalReads, context, date, verdict))
        return verdict;
    out += line.field(1);
    out += "   ";
    appendPayGlobalCard(out, line.field(3));
    out += ' ';
    appendDateTime(out, date, 'T', line.field(5));
    return LineVerdict::Written;
}

LineVerdict payrollMetricsLine(const ClockingLine& line, LayoutContext& context,
                               RecordBuffer& out) {
    ClockingDate date;
    LineVerdict verdict;
    if (!readRuleDate(line, PositionalChecks, PayrollMetricsReads, context, date, verdict))
        return verdict;
    out += line.field(3);
    out += ',';
    appendDateTime(out, date, ' ', line.field(5));
    return LineVerdict::Written;
}

namespace {

// The KRONOS export and its archive copy differ only in how the hour is written (the export
// drops a leading zero) and in which job field ends the line.
LineVerdict kronosLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out,
                       bool hourAsNumber, int lastField) {
    ClockingDate date;
    LineVerdict verdict;
    if (!kronosLineReady(line, lastField, context, date, verdict))
        return verdict;
    QByteArrayView hour;
    QByteArrayView minute;
    splitHourMinute(line.field(5), hour, minute);
    out += line.field(3);
    out += ',';
    appendKronosDate(out, date);
    out += ',';
    if (hourAsNumber)
        appendHourAsNumber(out, hour);
    else
        out += hour;
    out += ':';
    out += minute;
    out += ',';
    out += line.field(lastField);
    return LineVerdict::Written;
}

} // namespace

LineVerdict kronosExportLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    return kronosLine(line, context, out, true, 6);
}

LineVerdict kronosArchiveLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    return kronosLine(line, context, out, false, 7);
}

LineVerdict amanoLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    ClockingDate date;
    LineVerdict verdict;
    if (!readRuleDate(line, PositionalChecks, AmanoReads, context, date, verdict))
        return verdict;
    const QByteArrayView time = line.field(5);
    out += '\x02';
    out += rightText(line.field(1), 1);
    out += '1';
    out.appendNumber(date.year, 4);
    out.appendNumber(date.month, 2);
    out.appendNumber(date.day, 2);
    out += midText(time, 1, 2);
    out += midText(time, 4, 2);
    out += QByteArrayView("          ");
    out += rightText(line.field(3), 4);
    out += QByteArrayView("                                    ");
    out += '\x17';
    out += '\r';
    return LineVerdict::Written;
}

LineVerdict drakeLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    ClockingDate date;
    LineVerdict verdict;
    if (!readRuleDate(line, DrakeChecks, DrakeReads, context, date, verdict))
        return verdict;
    const QByteArrayView time = line.field(5);
    out += drakeDirectionCode(line);
    out += ',';
    out += midText(time, 1, 2);
    out += midText(time, 4, 2);
    out += ',';
    out.appendNumber(date.day, 2);
    out += '/';
    out.appendNumber(date.month, 2);
    out += '/';
    out.appendNumber(date.year, 4);
    out += ',';
    out += line.field(3);
    out += ',';
    out += rightText(line.field(1), 3);
    out += ",,0,";
    out += line.field(7);
    out += ",,,,,,0,,,,";
    return LineVerdict::Written;
}

} // namespace kl::exporting
