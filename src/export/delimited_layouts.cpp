#include "export/delimited_layouts.h"

#include "export/line_checks.h"

namespace kl::exporting {

namespace {

constexpr LineChecks TxtChecks{.maxLength = MaxCheckedLineLength,
                               .minFields = 10,
                               .singleCharDirection = true,
                               .cardRequired = true,
                               .validDate = true,
                               .time = TimeCheck::ThreeNumericParts};

constexpr LineChecks ShiftharborChecks{.maxLength = MaxCheckedLineLength,
                                       .minFields = 10,
                                       .numericClockReference = true,
                                       .singleCharDirection = true,
                                       .cardRequired = true,
                                       .validDate = true,
                                       .time = TimeCheck::ThreeNumericParts};

constexpr LineChecks AscenderChecks{.maxLength = MaxCheckedLineLength,
                                    .cardRequired = true,
                                    .validDate = true,
                                    .time = TimeCheck::ThreeNumericParts};

constexpr LineChecks ByNameChecks{.maxLength = MaxCheckedLineLength,
                                  .minFields = 10,
                                  .maxFields = 11,
                                  .numericClockReference = true,
                                  .singleCharDirection = true,
                                  .cardRequired = true,
                                  .validDate = true,
                                  .time = TimeCheck::ThreeNumericParts};

// Writes fields `first` to `last` joined by ",", the date with the calendar-year rule, and
// `replacedField1` in place of field 1 when given.
void appendFields(const ClockingLine& line, const QDate& date, qsizetype last, QByteArray& out,
                  const QByteArray* replacedField1 = nullptr) {
    for (qsizetype number = 1; number <= last; ++number) {
        if (number > 1)
            out += ',';
        if (number == 1 && replacedField1)
            out += *replacedField1;
        else if (number == 4)
            appendCalendarYearRule(out, line.field(4), date);
        else
            out += line.field(number);
    }
}

LineVerdict checkedTxtLine(const ClockingLine& line, const LineChecks& checks,
                           LayoutContext& context, QByteArray& out) {
    if (!passesChecks(line, checks)) {
        context.writeLog(PruningBadTransaction);
        return LineVerdict::Refused;
    }
    QDate date;
    readClockingDate(line.field(4), date);
    const qsizetype lastWritten = context.notesEnabled ? 12 : 11;
    appendFields(line, date, std::min(line.fieldCount(), lastWritten), out);
    return LineVerdict::Written;
}

} // namespace

LineVerdict txtLine(const ClockingLine& line, LayoutContext& context, QByteArray& out) {
    return checkedTxtLine(line, TxtChecks, context, out);
}

LineVerdict shiftharborLine(const ClockingLine& line, LayoutContext& context, QByteArray& out) {
    return checkedTxtLine(line, ShiftharborChecks, context, out);
}

LineVerdict ascenderLine(const ClockingLine& line, LayoutContext& context, QByteArray& out) {
    if (line.fieldCount() < 5)
        return context.unreadable(SubscriptOutOfRange,
                                  QStringLiteral("An Ascender line needs five fields: ") +
                                      line.forLog());
    if (!passesChecks(line, AscenderChecks)) {
        context.writeLog(PruningBadTransaction);
        return LineVerdict::Refused;
    }
    QDate date;
    readClockingDate(line.field(4), date);
    appendFields(line, date, line.fieldCount(), out);
    return LineVerdict::Written;
}

LineVerdict byNameLine(const ClockingLine& line, LayoutContext& context, QByteArray& out) {
    if (!passesChecks(line, ByNameChecks)) {
        context.writeLog(PruningBadTransaction);
        return LineVerdict::Refused;
    }
    if (isUnsafeFieldValue(context.clockName))
        return context.refuse(line);
    QDate date;
    readClockingDate(line.field(4), date);
    appendFields(line, date, line.fieldCount(), out, &context.clockName);
    return LineVerdict::Written;
}

LineVerdict plainArchiveLine(const ClockingLine& line, LayoutContext& context, QByteArray& out) {
    if (line.fieldCount() < 4)
        return context.unreadable(SubscriptOutOfRange,
                                  QStringLiteral("The clocking line has no date field: ") +
                                      line.forLog());
    QDate date;
    if (!readClockingDate(line.field(4), date))
        return context.unreadable(
            TypeMismatch, QStringLiteral("The clocking date cannot be read: ") + line.forLog());
    appendFields(line, date, line.fieldCount(), out);
    return LineVerdict::Written;
}

} // namespace kl::exporting
