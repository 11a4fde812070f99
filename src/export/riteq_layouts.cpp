#include "export/riteq_layouts.h"

#include "export/employee_mapping.h"
#include "export/line_reading.h"
#include "model/employee_record.h"

namespace kl::exporting {

namespace {

constexpr qsizetype MaxRiteqCardLength = 5;

void logCardTooLong(LayoutContext& context, QByteArrayView card) {
    context.writeLog(QStringLiteral("Problem with User ID ") + QString::fromLatin1(card) +
                     QStringLiteral(" too long (Max 5 digits required)"));
}

using L = QLatin1StringView;

// The event code of job field 2's last character, "," after it; the problem (logged) for none.
L appendEventCode(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    const QByteArrayView job = line.field(7);
    if (job.isEmpty()) {
        context.writeLog(QStringLiteral("Problem no Job Code "));
        return L("no job code");
    }
    static constexpr QByteArrayView Codes[] = {"SW", "SB", "EB", "EW"};
    const char last = job.back();
    if (last < '1' || last > '4') {
        context.writeLog(QStringLiteral("Problem Unknown Job Code ") + QLatin1Char(last));
        return L("unknown job code");
    }
    out += Codes[last - '1'];
    out += ',';
    return {};
}

// The site number: the clock reference's part before its first "." as a whole number.
bool readSiteNumber(QByteArrayView reference, qint64& site) {
    const qsizetype dot = findByte(reference, '.');
    const QByteArrayView part = dot < 0 ? reference : reference.first(dot);
    return readWholeNumber(part, site) && site >= 0;
}

const L CardTooLong("card longer than 5 characters");

// What both layouts need to write a line at all: the fields they read, a date and a time read
// for what it means.
constexpr LineChecks RiteqChecks{
    .minFields = 7, .validDate = true, .time = TimeRule::AnyForm, .tenYearRule = true};

// A line not written, logged as the format logs its bad lines.
LineVerdict skipped(const ClockingLine& line, LayoutContext& context, L reason) {
    return refuseLine(line, context, RefusalLog::Skipped, reason);
}

// The shared tail of both layouts, after the site, employee and event code: a good line (no
// `problem`) is finished with its date and time, a bad one logged (the writer drops what a
// line that is not written left in the buffer).
LineVerdict finishRecord(const ClockingLine& line, const ClockingMoment& moment,
                         LayoutContext& context, L problem, RecordBuffer& out) {
    if (!problem.isEmpty())
        return skipped(line, context, problem);
    out.appendNumber(moment.date.year, 4);
    out.appendNumber(moment.date.month, 2);
    out.appendNumber(moment.date.day, 2);
    out.appendNumber(moment.time.hour, 2);
    out.appendNumber(moment.time.minute, 2);
    out.appendNumber(moment.time.second, 2);
    out += ",,,,";
    return LineVerdict::Written;
}

} // namespace

LineVerdict riteqLine(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    ClockingMoment moment;
    // The clock reference, card and job code also reach the problem log lines as they came.
    if (!takeLine(line, {RiteqChecks, fieldSet({1, 3, 4, 5, 7}), RefusalLog::Skipped}, context,
                  moment))
        return LineVerdict::Refused;
    L problem;
    const QByteArrayView reference = line.field(1);
    qint64 site = 0;
    if (reference.size() != 9 || !readSiteNumber(reference, site)) {
        context.writeLog(QStringLiteral("Problem with Site.Clock ") +
                         QString::fromLatin1(reference));
        problem = reference.size() != 9 ? L("clock reference is not 9 characters")
                                        : L("site number is not a number");
    } else {
        out.appendNumber(site, 1);
        out += ',';
    }
    if (problem.isEmpty() && line.field(3).size() > MaxRiteqCardLength) {
        logCardTooLong(context, line.field(3));
        problem = CardTooLong;
    } else if (problem.isEmpty()) {
        out += line.field(3);
        out += ',';
    }
    if (problem.isEmpty())
        problem = appendEventCode(line, context, out);
    return finishRecord(line, moment, context, problem, out);
}

LineVerdict riteqV2Line(const ClockingLine& line, LayoutContext& context, RecordBuffer& out) {
    ClockingMoment moment;
    if (!takeLine(line, {RiteqChecks, fieldSet({3, 4, 5, 7}), RefusalLog::Skipped}, context,
                  moment))
        return LineVerdict::Refused;
    L problem;
    const QByteArrayView card = line.field(3);
    if (card.size() > MaxRiteqCardLength) {
        logCardTooLong(context, card);
        problem = CardTooLong;
    } else if (const model::EmployeeRecord* employee =
                   context.employees ? context.employees->findFirst(QString::fromLatin1(card))
                                     : nullptr) {
        const QByteArray site = employee->SiteClockMask.toLatin1();
        const QByteArray payrollId = employee->PayrollId.toLatin1();
        if (isUnsafeFieldValue(site) || isUnsafeFieldValue(payrollId))
            return context.refuse(line, L("the employee mapping would add fields"));
        out += site;
        out += ',';
        out += payrollId;
        out += ',';
    } else {
        problem = L("no employee with this card");
    }
    if (problem.isEmpty())
        problem = appendEventCode(line, context, out);
    return finishRecord(line, moment, context, problem, out);
}

} // namespace kl::exporting
