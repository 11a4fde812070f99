#pragma once

#include <vector>

#include <QByteArrayView>
#include <QString>

namespace kl::devices::zk {

// A moment as the clocks count it: calendar parts, no time zone.
struct ClockTime {
    qint32 year = 2000;
    qint32 month = 1;
    qint32 day = 1;
    qint32 hour = 0;
    qint32 minute = 0;
    qint32 second = 0;
    bool operator==(const ClockTime&) const = default;
};

// The clocks' 32-bit time: every month counts 31 days, years 2000 to 2099. False when `time`
// lies outside what it can hold.
bool encodeClockTime(const ClockTime& time, quint32& value);
ClockTime decodeClockTime(quint32 value);

// One attendance record as the clock stored it.
struct AttendanceRecord {
    QString enrolmentNumber;
    // The verify method (password, fingerprint, card, face); nothing reads it.
    qint32 verifyMethod = 0;
    // 0 check-in, 1 check-out, 2 to 5 breaks and overtime.
    qint32 state = 0;
    ClockTime time;
    // Known only in the 16-byte layout; 0 in the others.
    qint32 workCode = 0;
};

// Splits the attendance data set (a 32-bit byte count, then the records) into records.
// `recordCount` is what the clock's counters said; the record size (8, 16 or 40 bytes) is
// the byte count shared among them, else 40. The layout is taken only when every record it
// gives could have been stored by a clock: a user ID of printable characters or a number a
// clock gives, a time after 2000 and not after `latest`, a known in/out state. A clock that
// miscounts its records would otherwise have its bytes read as other, made-up records. False,
// with the reason, when the byte count disagrees with the data or is no whole number of
// records, or when a record contradicts the layout.
bool parseAttendanceData(QByteArrayView dataSet, quint32 recordCount, const ClockTime& latest,
                         std::vector<AttendanceRecord>& records, QString& failure);

} // namespace kl::devices::zk
