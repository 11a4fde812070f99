#include "export/delimited_layouts.h"

#include "export/line_reading.h"

namespace kl::exporting {

namespace {

constexpr LineChecks TxtChecks{.maxLength = MaxCheckedLineLength,
                               .minFields = 10,
                               .singleCharDirection = true,
                               .cardRequired = true,
                               .validDate = true,
                               .time = TimeRule::AsItCame};

constexpr LineChecks ShiftharborChecks{.maxLength = MaxCheckedLineLength,
                                       .minFields = 10,
                                       .numericClockReference = true,
                                       .singleCharDirection = true,
                                       .cardRequired = true,
                                       .validDate = true,
                                       .time = TimeRule::AsItCame};

constexpr LineChecks AscenderChecks{.maxLength = MaxCheckedLineLength,
                                    .minFields = 5,
                                    .cardRequired = true,
                                    .validDate = true,
                                    .time = TimeRule::AsItCame};

// A cloud download's line has 12 fields, location and notes last: TXT (By Name) takes it like
// the clocks' 11 and writes its fields up to the eleventh.
constexpr qsizetype ByNameLastWritten = 11;
constexpr LineChecks ByNameChecks{.maxLength = MaxCheckedLineLength,
                                  .minFields = 10,
                                  .maxFields = 12,
                                  .numericClockReference = true,
                                  .singleCharDirection = true,
                                  .cardRequired = true,
                                  .validDate = true,
                                  .time = TimeRule::AsItCame};

// The plain archive checks nothing of its own; it reads only the date, for the calendar rule.
constexpr LineRules PlainArchiveRules{{.minFields = 4, .validDate = true}};

// Field 4 with the calendar rule: before 2005 the date moves on ten calendar years (29
// February becomes 28 February) and is written "dd/mm/yyyy"; later dates stay as they came.
void appendCalendarYearRule(RecordBuffer& out, const ClockingLine& line) {
    const ClockingDate& date = line.date();
    if (date.year >= 2005) {
        out += line.field(4);
        return;
    }
    const QDate moved = QDate(date.year, date.month, date.day).addYears(10);
    out.appendNumber(moved.day(), 2);
    out += '/';
    out.appendNumber(moved.month(), 2);
    out += '/';
    out.appendNumber(moved.year(), 4);
}

// As appendFields, for a line whose fields are written one by one: one with a date the
// calendar rule moves. Kept out of appendFields, which every line goes through.
Q_NEVER_INLINE void appendEachField(const ClockingLine& line, qsizetype last, RecordBuffer& out,
                                    const QByteArray* replacedField1) {
    for (qsizetype number = 1; number <= last; ++number) {
        if (number > 1)
            out += ',';
        if (number == 1 && replacedField1)
            out += *replacedField1;
        else if (number == 4)
            appendCalendarYearRule(out, line);
        else
            out += line.field(number);
    }
}

// Writes fields 1 to `last` joined by ",", the date with the calendar-year rule, and
// `replacedField1` in place of field 1 when given.
void appendFields(const ClockingLine& line, qsizetype last, RecordBuffer& out,
                  const QByteArray* replacedField1 = nullptr) {
    if (line.date().year < 2005) {
        appendEachField(line, last, out, replacedField1);
        return;
    }
    // The date stays as it came, so the fields go out as one piece of the line.
    const QByteArrayView fields = line.fieldsThrough(last);
    if (!replacedField1) {
        out += fields;
        return;
    }
    out += *replacedField1;
    out += fields.sliced(line.field(1).size());
}

// Takes the line under `checks` when fields 1 to `lastWritten` are written: the line is
// refused (false) when one of them holds what would break the line or `checks` fail.
bool takeDelimitedLine(const ClockingLine& line, const LineChecks& checks, qsizetype lastWritten,
                       LayoutContext& context) {
    return takeLine(line, {checks, firstFields(lastWritten), RefusalLog::Bare}, context);
}

LineVerdict checkedTxtLine(const ClockingLine& line, const LineChecks& checks,
                           LayoutContext& context, RecordBuffer& out) {
    const qsizetype lastWritten = context.notesEnabled ? 12 : 11;
    if (!takeDelimitedLine(line, checks, lastWritten, context))
        return LineVerdict::Refused;
    appendFields(line, std::min(line.fieldCount(), lastWritten), out);
    return LineVerdict::Written;
}

} // namespace

LineVerdict txtLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    return checkedTxtLine(line, TxtChecks, context, out);
}

LineVerdict shiftharborLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    return checkedTxtLine(line, ShiftharborChecks, context, out);
}

LineVerdict ascenderLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    if (!takeDelimitedLine(line, AscenderChecks, line.fieldCount(), context))
        return LineVerdict::Refused;
    appendFields(line, line.fieldCount(), out);
    return LineVerdict::Written;
}

LineVerdict byNameLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    if (!takeDelimitedLine(line, ByNameChecks, ByNameLastWritten, context))
        return LineVerdict::Refused;
    if (context.clockName.isUnsafe())
        return context.refuse(line, UnsafeClockName);
    appendFields(line, std::min(line.fieldCount(), ByNameLastWritten), out,
                 &context.clockName.text());
    return LineVerdict::Written;
}

LineVerdict plainArchiveLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    if (!takeLine(line, PlainArchiveRules, context))
        return LineVerdict::Refused;
    appendFields(line, line.fieldCount(), out);
    return LineVerdict::Written;
}

bool txtLineAsItCame(const ClockingLine& line, const LayoutContext& context) {
    // Written whole: safe and checked, no field past the last it writes, and a date that needs
    // no calendar rule.
    const qsizetype lastWritten = context.notesEnabled ? 12 : 11;
    return line.fieldCount() <= lastWritten && line.date().year >= 2005 &&
           !line.hasUnsafeCharacterIn(firstFields(lastWritten)) &&
           failedCheck(line, TxtChecks).isEmpty();
}

bool plainArchiveLineAsItCame(const ClockingLine& line, const LayoutContext&) {
    // Written whole: safe and checked, with a date that needs no calendar rule.
    return !line.hasUnsafeCharacterIn(AllFields) && line.date().year >= 2005 &&
           failedCheck(line, PlainArchiveRules.checks).isEmpty();
}

} // namespace kl::exporting
