#include "export/riteq_layouts.h"

#include <cmath>

#include "app/value_helpers.h"
#include "export/employee_mapping.h"

namespace kl::exporting {

namespace {

constexpr qsizetype MaxRiteqCardLength = 5;

void logCardTooLong(LayoutContext& context, QByteArrayView card) {
    context.writeLog(QStringLiteral("Problem with User ID ") + QString::fromLatin1(card) +
                     QStringLiteral(" too long (Max 5 digits required)"));
}

// The event code of job field 2's last character, "," after it; false (logged) for none.
bool appendEventCode(const ClockingLine& line, LayoutContext& context, QByteArray& head) {
    const QByteArrayView job = line.field(7);
    if (job.isEmpty()) {
        context.writeLog(QStringLiteral("Problem no Job Code "));
        return false;
    }
    static constexpr const char* Codes[] = {"SW", "SB", "EB", "EW"};
    const char last = job.back();
    if (last < '1' || last > '4') {
        context.writeLog(QStringLiteral("Problem Unknown Job Code ") + QLatin1Char(last));
        return false;
    }
    head += Codes[last - '1'];
    head += ',';
    return true;
}

// The site number: the clock reference's part before its first "." as a whole number.
bool readSiteNumber(QByteArrayView reference, qint64& site) {
    const qsizetype dot = reference.indexOf('.');
    bool valid = false;
    const double value = app::funcStrToDouble(
        QString::fromLatin1(dot < 0 ? reference : reference.first(dot)), valid);
    site = valid ? static_cast<qint64>(std::nearbyint(value)) : 0;
    return valid;
}

// The shared tail of both layouts: the date and time part is read for every line, then a
// good line is written and a bad one logged.
LineVerdict finishRecord(const ClockingLine& line, LayoutContext& context, bool good,
                         const QByteArray& head, QByteArray& out) {
    if (line.fieldCount() < 7)
        return context.unreadable(SubscriptOutOfRange,
                                  QStringLiteral("A RITEQ line needs seven fields: ") +
                                      line.forLog());
    QDate read;
    if (!readClockingDate(line.field(4), read))
        return context.unreadable(
            TypeMismatch, QStringLiteral("The clocking date cannot be read: ") + line.forLog());
    YearRuleDate date;
    if (!applyYearNumberRule(read, date))
        return context.refuse(line);
    if (!good) {
        context.writeLog(QStringLiteral("Problem record skipped ") + line.forLog());
        return LineVerdict::Refused;
    }
    const QByteArrayView time = line.field(5);
    out += head;
    appendPadded(out, date.year, 4);
    appendPadded(out, date.month, 2);
    appendPadded(out, date.day, 2);
    out += midText(time, 1, 2);
    out += midText(time, 4, 2);
    out += midText(time, 7, 2);
    out += ",,,,";
    return LineVerdict::Written;
}

} // namespace

LineVerdict riteqLine(const ClockingLine& line, LayoutContext& context, QByteArray& out) {
    if (line.fieldCount() < 7)
        return finishRecord(line, context, false, {}, out);
    QByteArray head;
    bool good = true;
    const QByteArrayView reference = line.field(1);
    if (reference.size() == 9) {
        qint64 site = 0;
        if (!readSiteNumber(reference, site))
            return context.unreadable(
                TypeMismatch, QStringLiteral("The site number cannot be read: ") + line.forLog());
        head += QByteArray::number(site);
        head += ',';
    } else {
        context.writeLog(QStringLiteral("Problem with Site.Clock ") +
                         QString::fromLatin1(reference));
        good = false;
    }
    if (good && line.field(3).size() > MaxRiteqCardLength) {
        logCardTooLong(context, line.field(3));
        good = false;
    } else if (good) {
        head += line.field(3);
        head += ',';
    }
    good = good && appendEventCode(line, context, head);
    return finishRecord(line, context, good, head, out);
}

LineVerdict riteqV2Line(const ClockingLine& line, LayoutContext& context, QByteArray& out) {
    if (line.fieldCount() < 7)
        return finishRecord(line, context, false, {}, out);
    QByteArray head;
    bool good = true;
    const QByteArrayView card = line.field(3);
    if (card.size() > MaxRiteqCardLength) {
        logCardTooLong(context, card);
        good = false;
    } else if (const RiteqEmployee* employee =
                   context.employees ? context.employees->findFirst(QString::fromLatin1(card))
                                     : nullptr) {
        const QByteArray site = employee->SiteClockMask.toLatin1();
        const QByteArray payrollId = employee->PayrollId.toLatin1();
        if (isUnsafeFieldValue(site) || isUnsafeFieldValue(payrollId))
            return context.refuse(line);
        head += site;
        head += ',';
        head += payrollId;
        head += ',';
    } else {
        good = false;
    }
    good = good && appendEventCode(line, context, head);
    return finishRecord(line, context, good, head, out);
}

} // namespace kl::exporting
