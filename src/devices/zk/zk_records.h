#pragma once

#include <vector>

#include <QByteArrayView>
#include <QString>

#include "device_common/clocking_time_plausibility.h"

namespace kl::devices::zk {

// A moment as the clocks count it: calendar parts, no time zone.
using ClockTime = device_common::ClockMoment;

// The clocks' 32-bit time: every month counts 31 days, years 2000 to 2099. False when `time`
// lies outside what it can hold.
bool encodeClockTime(const ClockTime& time, quint32& value);
ClockTime decodeClockTime(quint32 value);

// One attendance record as the clock stored it.
struct AttendanceRecord {
    QString enrolmentNumber;
    // The verify method (password, fingerprint, card, face).
    qint32 verifyMethod = 0;
    // 0 check-in, 1 check-out, 2 to 5 breaks and overtime.
    qint32 state = 0;
    ClockTime time;
    // Known only in the 16-byte layout; 0 in the others.
    qint32 workCode = 0;
};

// Why the export cannot take `record` as the clock stored it: no user ID, a user ID with a
// character the export cannot carry (a quote, a comma, a control character), or a time no
// clocking shows (device_common::implausibleTimeReason against `latest`). Empty when it can.
// Such a record is kept in the reject file, not altered.
QString recordOddity(const AttendanceRecord& record, const ClockTime& latest);

// Splits the attendance data set (a 32-bit byte count, then the records) into records. The
// data set does not say its record size: of the layouts (8, 16 or 40 bytes) its byte count
// allows and in which every record has a user number or ID, the one taken is the one that gives
// the `countedRecords` the clock counts, whatever in/out states or verify methods its records
// hold, when its padding holds only zeros or no other layout remains; failing that, the only one
// whose records hold nothing but the in/out states and verify methods the clocks' notes list and
// zeros in their padding; failing that, the layout that gives the count when one record alone
// among others has no user ID (none, or the user number 0), every record holds only what the
// notes list and zeros in its padding, and no other layout reads so (that record is read with an
// empty user ID, for recordOddity to keep aside).
// A record of the layout taken is read as stored, whatever its state, verify method, padding,
// time or user ID characters (recordOddity tells those the export cannot take, one record at a
// time): a clock may store values nobody listed (255 where no state key was pressed, a newer
// reader's verify method, a user ID field not zero-filled after its end), and they never keep
// the clock's other records from being read. A wrong guess would turn the clock's
// bytes into made-up clockings and then clear the real ones, so false, with the reason (the
// readings and the clock's count), when the byte count disagrees with the data, or when no layout
// or more than one remains.
bool parseAttendanceData(QByteArrayView dataSet, quint32 countedRecords,
                         std::vector<AttendanceRecord>& records, QString& failure);

} // namespace kl::devices::zk
