/*
 * Formats one clock attendance record as a comma-separated clocking line and builds the text keys
 * that tell records apart; the date and time helpers pad each part with zeros so every line has
 * fixed-width date and time fields.
 */
#include "devices/zk/zk_transaction_line.h"

#include "device_common/record_identity.h"

namespace kl::devices::zk {

namespace {

using namespace Qt::StringLiterals;

// Pads to at least two digits: 7 gives "07", while 123 stays "123" because the width is a minimum,
// not a limit.
QString twoDigits(qint32 value) {
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString clockDateText(qint32 day, qint32 month, qint32 year) {
    return twoDigits(day) + u"/"_s + twoDigits(month) + u"/"_s +
           u"%1"_s.arg(year, 4, 10, QLatin1Char('0'));
}

QString clockTimeText(qint32 hour, qint32 minute, qint32 second) {
    return twoDigits(hour) + u":"_s + twoDigits(minute) + u":"_s + twoDigits(second);
}

QString zkTransactionLine(const QString& clockAddress, const AttendanceRecord& record) {
    const QString direction = record.state == 0 ? u"I"_s : record.state == 1 ? u"O"_s : QString();
    const QString workCode = record.workCode > 0 ? QString::number(record.workCode) : QString();
    const ClockTime& t = record.time;
    // With address "1", state 0, user "123" and work code 0 the line reads
    // "1,I,123,<date>,<time>,,,,,,\r\n"; ten commas give the 11 fields, and a work code of 0
    // leaves its field empty.
    return clockAddress + u","_s + direction + u","_s + record.enrolmentNumber + u","_s +
           clockDateText(t.day, t.month, t.year) + u","_s +
           clockTimeText(t.hour, t.minute, t.second) + u",,"_s + workCode + u",,,,\r\n"_s;
}

QString zkRecordIdentity(const AttendanceRecord& record) {
    return device_common::recordIdentity(
        {record.enrolmentNumber, device_common::clockMomentText(record.time),
         QString::number(record.state), QString::number(record.verifyMethod),
         QString::number(record.workCode)});
}

QString zkFormerIdentity(const AttendanceRecord& record) {
    return record.enrolmentNumber + u'|' + device_common::clockMomentText(record.time);
}

} // namespace kl::devices::zk
