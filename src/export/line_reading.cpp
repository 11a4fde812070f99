#include "export/line_reading.h"

namespace kl::exporting {

namespace {

// `date` moved on one day; false when that leaves the years a payroll record has room for.
bool moveToTheNextDay(ClockingDate& date) {
    const QDate next = QDate(date.year, date.month, date.day).addDays(1);
    date = {next.isValid(), next.year(), next.month(), next.day()};
    return date.valid && date.year <= 9999;
}

bool readsTheMoment(TimeRule rule) {
    return rule == TimeRule::ThreeParts || rule == TimeRule::AnyForm;
}

} // namespace

QLatin1StringView readClockingMoment(const ClockingLine& line, bool tenYearRule,
                                     ClockingMoment& moment) {
    if (!line.date().valid)
        return NoValidDate;
    moment.date = line.date();
    if (tenYearRule && !applyYearNumberRule(moment.date, moment.date))
        return NoDateAfterYearRule;
    const TimeText& read = line.time();
    moment.time = read.time();
    switch (read.reading) {
    case TimeReading::Read:
        return {};
    case TimeReading::EndOfDay:
        return moveToTheNextDay(moment.date) ? QLatin1StringView() : PastTheLastYear;
    case TimeReading::Empty:
        return NoTime;
    case TimeReading::BlankInside:
        return BlankInsideTime;
    case TimeReading::LeapSecond:
        return LeapSecondTime;
    case TimeReading::PastTheDay:
        return NoTimeOfDay;
    case TimeReading::Unreadable:
        break;
    }
    return TimeNotHoursAndMinutes;
}

LineVerdict refuseLine(const ClockingLine& line, LayoutContext& context, RefusalLog log,
                       QLatin1StringView reason) {
    switch (log) {
    case RefusalLog::WithLine:
        return context.refuse(line, reason);
    case RefusalLog::Bare:
        return context.prune(reason);
    case RefusalLog::Skipped:
        break;
    }
    context.writeLog(QStringLiteral("Problem record skipped ") + line.forLog());
    return context.refusedFor(reason);
}

bool takeLine(const ClockingLine& line, const LineRules& rules, LayoutContext& context,
              ClockingMoment& moment) {
    if (context.refusesUnsafe(line, rules.reads))
        return false;
    QLatin1StringView why = failedCheck(line, rules.checks);
    if (why.isEmpty() && readsTheMoment(rules.checks.time))
        why = readClockingMoment(line, rules.checks.tenYearRule, moment);
    if (why.isEmpty())
        return true;
    refuseLine(line, context, rules.log, why);
    return false;
}

} // namespace kl::exporting
