#include "devices/zk/zk_records.h"

#include <algorithm>
#include <array>

#include <QStringList>

#include "devices/zk/zk_packet.h"
#include "export/clocking_line.h"

namespace kl::devices::zk {

namespace {

using namespace Qt::StringLiterals;

constexpr quint32 SecondsPerDay = 86400;
// The highest user number a clock gives: its enrolment numbers have at most nine digits.
constexpr quint32 HighestUserNumber = 999'999'999;
// The in/out states a clock stores: check-in, check-out, break out and in, overtime in and out.
constexpr qint32 HighestState = 5;
// The verify methods a clock stores (password, fingerprint, card, face and their combinations)
// lie below this; under a wrong layout the byte read there is often a character of a user ID.
constexpr qint32 VerifyMethodsBelow = 32;
constexpr std::array<quint32, 3> RecordSizes = {8, 16, 40};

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

// The user ID is the text up to the first NUL; what follows it is padding.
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

AttendanceRecord recordOf(QByteArrayView bytes, quint32 size) {
    return size == 8 ? recordOf8(bytes) : size == 16 ? recordOf16(bytes) : recordOf40(bytes);
}

// Why `record` has no form a clock stores in the layout of `size` bytes; empty when it has. Only
// the record's structure counts (a user number or ID, a known in/out state and verify method,
// and, with paddingFault, zeros where the layout pads):
// what a clock stores in those fields, a time or user ID the export cannot take (a clock whose
// own clock jumped, a user ID with a quote) included, is a record of the layout all the same.
QString formFault(const AttendanceRecord& record, quint32 size) {
    const QString& user = record.enrolmentNumber;
    if (size == 40) {
        if (user.isEmpty())
            return u"no user ID"_s;
    } else if (const quint32 number = user.toUInt(); number == 0 || number > HighestUserNumber) {
        return u"the user number %1"_s.arg(user);
    }
    if (record.state < 0 || record.state > HighestState)
        return u"the in/out state %1"_s.arg(record.state);
    if (record.verifyMethod < 0 || record.verifyMethod >= VerifyMethodsBelow)
        return u"the verify method %1"_s.arg(record.verifyMethod);
    return {};
}

// Why the padding of a record of `size` bytes holds something: the reserved bytes of a 16-byte
// record, the bytes after the end of a 40-byte record's user ID. Empty when it holds zeros.
QString paddingFault(QByteArrayView bytes, quint32 size) {
    QByteArrayView padding;
    if (size == 16) {
        padding = bytes.sliced(10, 2);
    } else if (size == 40) {
        const QByteArrayView text = bytes.sliced(2, 24);
        const qsizetype end = text.indexOf('\0');
        padding = end < 0 ? QByteArrayView() : text.sliced(end);
    }
    const bool zeros = std::all_of(padding.begin(), padding.end(), [](char c) { return c == 0; });
    return zeros ? QString() : u"bytes other than zero in its padding"_s;
}

// Why the records of `bytes` do not read as records of `size` bytes; empty when they do.
QString layoutFault(QByteArrayView bytes, quint32 size) {
    const qsizetype count = bytes.size() / size;
    for (qsizetype index = 0; index < count; ++index) {
        const QByteArrayView stored = bytes.sliced(index * size, size);
        QString fault = formFault(recordOf(stored, size), size);
        if (fault.isEmpty())
            fault = paddingFault(stored, size);
        if (!fault.isEmpty())
            return u"record %1 has %2"_s.arg(index + 1).arg(fault);
    }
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

QString recordOddity(const AttendanceRecord& record, const ClockTime& latest) {
    if (exporting::isUnsafeFieldValue(record.enrolmentNumber.toLatin1()))
        return u"a user ID with a quote, a comma or a control character, which the export "
               u"cannot carry"_s;
    return device_common::implausibleTimeReason(record.time, latest);
}

bool parseAttendanceData(QByteArrayView dataSet, std::vector<AttendanceRecord>& records,
                         QString& failure) {
    records.clear();
    if (dataSet.size() < 4) {
        failure = u"the attendance data holds no byte count"_s;
        return false;
    }
    const quint32 byteCount = readU32(dataSet, 0);
    const QByteArrayView bytes = dataSet.sliced(4);
    if (byteCount != quint32(bytes.size())) {
        failure = u"the attendance data announces %1 bytes but holds %2"_s.arg(byteCount).arg(
            bytes.size());
        return false;
    }
    if (bytes.isEmpty())
        return true;
    QStringList plausible;
    QStringList faults;
    quint32 taken = 0;
    for (const quint32 size : RecordSizes) {
        if (byteCount % size != 0)
            continue;
        if (const QString fault = layoutFault(bytes, size); !fault.isEmpty()) {
            faults << u"as %1-byte records, %2"_s.arg(size).arg(fault);
            continue;
        }
        plausible << QString::number(size);
        taken = size;
    }
    if (plausible.size() > 1) {
        failure = u"the %1 bytes of attendance data read plausibly as %2-byte records alike: "
                  u"which the clock stored cannot be told"_s.arg(byteCount)
                      .arg(plausible.join(u" and "_s));
        return false;
    }
    if (plausible.isEmpty()) {
        failure =
            faults.isEmpty()
                ? u"%1 bytes of attendance data are no whole number of records"_s.arg(byteCount)
                : u"the %1 bytes of attendance data read plausibly in no record layout: "_s.arg(
                      byteCount) +
                      faults.join(u"; "_s);
        return false;
    }
    records.reserve(byteCount / taken);
    for (qsizetype at = 0; at < bytes.size(); at += taken)
        records.push_back(recordOf(bytes.sliced(at, taken), taken));
    return true;
}

} // namespace kl::devices::zk
