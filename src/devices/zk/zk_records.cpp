#include "devices/zk/zk_records.h"

#include <algorithm>

#include "devices/zk/zk_packet.h"
#include "devices/zk/zk_transaction_line.h"

namespace kl::devices::zk {

namespace {

using namespace Qt::StringLiterals;

constexpr quint32 SecondsPerDay = 86400;
// The highest user number a clock gives: its enrolment numbers have at most nine digits.
constexpr quint32 HighestUserNumber = 999'999'999;
// The in/out states a clock stores: check-in, check-out, break out and in, overtime in and out.
constexpr qint32 HighestState = 5;
// Clocks count from 2000; a record of that year is the counter at rest, not a clocking.
constexpr qint32 FirstClockingYear = 2001;

AttendanceRecord recordOf8(QByteArrayView bytes) {
    AttendanceRecord record;
    record.enrolmentNumber = QString::number(readU16(bytes, 0));
    record.verifyMethod = quint8(bytes[2]);
    record.time = decodeClockTime(readU32(bytes, 3));
    record.state = quint8(bytes[7]);
    return record;
}

AttendanceRecord recordOf16(QByteArrayView bytes) {
    AttendanceRecord record;
    record.enrolmentNumber = QString::number(readU32(bytes, 0));
    record.time = decodeClockTime(readU32(bytes, 4));
    record.state = quint8(bytes[8]);
    record.verifyMethod = quint8(bytes[9]);
    record.workCode = qint32(readU32(bytes, 12));
    return record;
}

AttendanceRecord recordOf40(QByteArrayView bytes) {
    AttendanceRecord record;
    const QByteArrayView text = bytes.sliced(2, 24);
    const qsizetype end = text.indexOf('\0');
    record.enrolmentNumber = QString::fromLatin1(end < 0 ? text : text.first(end));
    record.verifyMethod = quint8(bytes[26]);
    record.time = decodeClockTime(readU32(bytes, 27));
    record.state = quint8(bytes[31]);
    return record;
}

// Why `record` cannot be one a clock stored, in the layout of `size` bytes; empty when it can.
QString implausibility(const AttendanceRecord& record, quint32 size, const ClockTime& latest) {
    const QString& user = record.enrolmentNumber;
    if (size == 40) {
        const bool printable =
            !user.isEmpty() && std::all_of(user.begin(), user.end(), [](QChar c) {
                return c.unicode() >= 0x20 && c.unicode() < 0x7F;
            });
        if (!printable)
            return u"a user ID of other than printable characters"_s;
    } else if (const quint32 number = user.toUInt(); number == 0 || number > HighestUserNumber) {
        return u"the user number %1"_s.arg(user);
    }
    quint32 time = 0;
    quint32 limit = 0;
    const ClockTime& t = record.time;
    if (t.year < FirstClockingYear || !encodeClockTime(t, time) ||
        (encodeClockTime(latest, limit) && time > limit))
        return u"the time %1 %2"_s.arg(clockDateText(t.day, t.month, t.year),
                                       clockTimeText(t.hour, t.minute, t.second));
    if (record.state < 0 || record.state > HighestState)
        return u"the in/out state %1"_s.arg(record.state);
    return {};
}

} // namespace

bool encodeClockTime(const ClockTime& time, quint32& value) {
    if (time.year < 2000 || time.year > 2099 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > 31 || time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 ||
        time.second < 0 || time.second > 59)
        return false;
    const quint32 days =
        quint32((time.year % 100) * 12 * 31 + (time.month - 1) * 31 + (time.day - 1));
    value = days * SecondsPerDay + quint32((time.hour * 60 + time.minute) * 60 + time.second);
    return true;
}

ClockTime decodeClockTime(quint32 value) {
    ClockTime time;
    time.second = qint32(value % 60);
    value /= 60;
    time.minute = qint32(value % 60);
    value /= 60;
    time.hour = qint32(value % 24);
    value /= 24;
    time.day = qint32(value % 31) + 1;
    value /= 31;
    time.month = qint32(value % 12) + 1;
    value /= 12;
    time.year = qint32(value) + 2000;
    return time;
}

bool parseAttendanceData(QByteArrayView dataSet, quint32 recordCount, const ClockTime& latest,
                         std::vector<AttendanceRecord>& records, QString& failure) {
    records.clear();
    if (dataSet.size() < 4) {
        failure = QStringLiteral("the attendance data holds no byte count");
        return false;
    }
    const quint32 bytes = readU32(dataSet, 0);
    if (bytes != quint32(dataSet.size() - 4)) {
        failure = QStringLiteral("the attendance data announces %1 bytes but holds %2")
                      .arg(bytes)
                      .arg(dataSet.size() - 4);
        return false;
    }
    quint32 size = 40;
    if (recordCount > 0 && bytes % recordCount == 0) {
        const quint32 shared = bytes / recordCount;
        if (shared == 8 || shared == 16 || shared == 40)
            size = shared;
    }
    if (bytes % size != 0) {
        failure =
            QStringLiteral("%1 bytes of attendance data are no whole number of records").arg(bytes);
        return false;
    }
    records.reserve(bytes / size);
    for (quint32 at = 4; at < bytes + 4; at += size) {
        const QByteArrayView record = dataSet.sliced(at, size);
        records.push_back(size == 8    ? recordOf8(record)
                          : size == 16 ? recordOf16(record)
                                       : recordOf40(record));
        const QString why = implausibility(records.back(), size, latest);
        if (!why.isEmpty()) {
            failure = u"the %1 bytes of records do not read as %2-byte records: record %3 has "_s
                          .arg(bytes)
                          .arg(size)
                          .arg(records.size()) +
                      why;
            records.clear();
            return false;
        }
    }
    return true;
}

} // namespace kl::devices::zk
