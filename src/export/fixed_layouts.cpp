#include "export/fixed_layouts.h"

#include "export/line_reading.h"

namespace kl::exporting {

namespace {

// What the layouts need to write a line at all: the fields they read, a date and a time read
// for what it means, and the fields each copies from or reads unchecked: the date (4) and the
// time (5) always, the clock reference (1), the card (3) and a job field where the layout writes
// them.
constexpr LineChecks PositionalChecks{
    .minFields = 5, .validDate = true, .time = TimeRule::AnyForm, .tenYearRule = true};
constexpr LineRules PayGlobalRules{PositionalChecks, fieldSet({1, 3, 4, 5})};
constexpr LineRules PayrollMetricsRules{PositionalChecks, fieldSet({3, 4, 5})};
constexpr LineRules AmanoRules{PositionalChecks, fieldSet({1, 3, 4, 5})};
constexpr LineRules DrakeRules{
    {.minFields = 7, .validDate = true, .time = TimeRule::AnyForm, .tenYearRule = true},
    fieldSet({1, 3, 4, 5, 7})};

// KRONOS keeps its own rule of three time parts. A cloud download's line has 12 fields
// (location and notes): KRONOS writes none of them, so the line is taken like the clocks' 11.
constexpr LineChecks KronosChecks{.maxLength = MaxCheckedLineLength,
                                  .minFields = 10,
                                  .maxFields = 12,
                                  .cardRequired = true,
                                  .validDate = true,
                                  .time = TimeRule::ThreeParts,
                                  .tenYearRule = true};

// year, "-", month, "-", day, `separator`, hour, ":", minute, ":", second, two digits each but
// the year's four.
void appendDateTime(RecordBuffer& out, const ClockingMoment& moment, char separator) {
    out.appendNumber(moment.date.year, 4);
    out += '-';
    out.appendNumber(moment.date.month, 2);
    out += '-';
    out.appendNumber(moment.date.day, 2);
    out += separator;
    out.appendNumber(moment.time.hour, 2);
    out += ':';
    out.appendNumber(moment.time.minute, 2);
    out += ':';
    out.appendNumber(moment.time.second, 2);
}

// Hour and minute, two digits each, without a separator.
void appendHourMinute(RecordBuffer& out, const ClockingTime& time) {
    out.appendNumber(time.hour, 2);
    out.appendNumber(time.minute, 2);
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

// day without a leading zero, "/", two-digit month, "/", year.
void appendKronosDate(RecordBuffer& out, const ClockingDate& date) {
    out.appendNumber(date.day, 1);
    out += '/';
    out.appendNumber(date.month, 2);
    out += '/';
    out.appendNumber(date.year, 4);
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
    ClockingMoment moment;
    if (!takeLine(line, PayGlobalRules, context, moment))
        return LineVerdict::Refused;
    out += line.field(1);
    out += "   ";
    appendPayGlobalCard(out, line.field(3));
    out += ' ';
    appendDateTime(out, moment, 'T');
    return LineVerdict::Written;
}

LineVerdict payrollMetricsLine(const ClockingLine& line, LayoutContext& context,
                               RecordBuffer& out) {
    ClockingMoment moment;
    if (!takeLine(line, PayrollMetricsRules, context, moment))
        return LineVerdict::Refused;
    out += line.field(3);
    out += ',';
    appendDateTime(out, moment, ' ');
    return LineVerdict::Written;
}

namespace {

// The KRONOS export and its archive copy differ only in how the hour is written (the export
// drops a leading zero) and in which job field ends the line.
LineVerdict kronosLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out,
                       bool hourAsNumber, int lastField) {
    ClockingMoment moment;
    const LineRules rules{KronosChecks, fieldSet({3, 4, 5, lastField}), RefusalLog::Bare};
    if (!takeLine(line, rules, context, moment))
        return LineVerdict::Refused;
    out += line.field(3);
    out += ',';
    appendKronosDate(out, moment.date);
    out += ',';
    out.appendNumber(moment.time.hour, hourAsNumber ? 1 : 2);
    out += ':';
    out.appendNumber(moment.time.minute, 2);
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
    ClockingMoment moment;
    if (!takeLine(line, AmanoRules, context, moment))
        return LineVerdict::Refused;
    out += '\x02';
    out += rightText(line.field(1), 1);
    out += '1';
    out.appendNumber(moment.date.year, 4);
    out.appendNumber(moment.date.month, 2);
    out.appendNumber(moment.date.day, 2);
    appendHourMinute(out, moment.time);
    out += QByteArrayView("          ");
    out += rightText(line.field(3), 4);
    out += QByteArrayView("                                    ");
    out += '\x17';
    out += '\r';
    return LineVerdict::Written;
}

LineVerdict drakeLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    ClockingMoment moment;
    if (!takeLine(line, DrakeRules, context, moment))
        return LineVerdict::Refused;
    out += drakeDirectionCode(line);
    out += ',';
    appendHourMinute(out, moment.time);
    out += ',';
    out.appendNumber(moment.date.day, 2);
    out += '/';
    out.appendNumber(moment.date.month, 2);
    out += '/';
    out.appendNumber(moment.date.year, 4);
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
