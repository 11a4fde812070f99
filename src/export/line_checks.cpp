#include "export/line_checks.h"

namespace kl::exporting {

namespace {

bool timePasses(QByteArrayView time, TimeCheck check) {
    if (check == TimeCheck::None)
        return true;
    const qsizetype first = time.indexOf(':');
    const qsizetype second = first < 0 ? -1 : time.indexOf(':', first + 1);
    if (second < 0 || time.indexOf(':', second + 1) >= 0)
        return false;
    const QByteArrayView hour = time.first(first);
    const QByteArrayView minute = time.sliced(first + 1, second - first - 1);
    const QByteArrayView seconds = time.sliced(second + 1);
    if (!isNumeric(hour) || !isNumeric(minute))
        return false;
    return check == TimeCheck::ThreePartsHourMinuteNumeric || isNumeric(seconds);
}

} // namespace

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
    QDate date;
    if (checks.validDate && !readClockingDate(line.field(4), date))
        return false;
    return timePasses(line.field(5), checks.time);
}

} // namespace kl::exporting
