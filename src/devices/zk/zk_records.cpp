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

// A user number 0 names no user: it reads as no user ID, as a 40-byte record's empty one does.
QString userNumberText(quint32 number) {
    return number == 0 ? QString() : QString::number(number);
}

AttendanceRecord recordOf8(QByteArrayView bytes) {
    AttendanceRecord record;
    record.enrolmentNumber = userNumberText(readU16(bytes, 0));
    record.verifyMethod = quint8(bytes[2]);
    record.time = decodeClockTime(readU32(bytes, 3));
    record.state = quint8(bytes[7]);
    return record;
}

AttendanceRecord recordOf16(QByteArrayView bytes) {
    AttendanceRecord record;
    record.enrolmentNumber = userNumberText(readU32(bytes, 0));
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

// Why `record` cannot be a record of the layout of `size` bytes; empty when it can be. Only
// what every record of the layout has counts: a user number a clock gives, or a user ID.
QString userFault(const AttendanceRecord& record, quint32 size) {
    const QString& user = record.enrolmentNumber;
    if (user.isEmpty())
        return size == 40 ? u"no user ID"_s : u"the user number 0"_s;
    if (size == 40)
        return {};
    return user.toUInt() > HighestUserNumber ? u"the user number %1"_s.arg(user) : QString();
}

// An in/out state or verify method of `record` the clocks' notes do not name; empty when it
// names none. A clock may store such values all the same (a firmware that writes 255 where no
// state key was pressed, a reader with a newer verify method).
QString unlistedValue(const AttendanceRecord& record) {
    if (record.state < 0 || record.state > HighestState)
        return u"the in/out state %1"_s.arg(record.state);
    if (record.verifyMethod < 0 || record.verifyMethod >= VerifyMethodsBelow)
        return u"the verify method %1"_s.arg(record.verifyMethod);
    return {};
}

// Something other than zeros where the layout of `size` bytes pads (the reserved bytes of a
// 16-byte record, the bytes after the end of a 40-byte record's user ID); empty when the padding
// holds zeros. A clock may leave a user ID field not zero-filled after its end, but bytes in the
// padding are also what a wrong layout reads there.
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

// How the records of `bytes` read as records of `size` bytes: the first record that cannot be
// one, the first with an in/out state or verify method the notes do not name, and the first
// with something other than zeros in its padding; and whether the first record that cannot be
// one is one without its user ID, the only record that cannot be one (read on past it, to a
// second that cannot be one).
struct LayoutReading {
    QString userFault;
    QString unlistedValue;
    QString paddingFault;
    bool loneWithoutUserId = false;
};

LayoutReading readLayout(QByteArrayView bytes, quint32 size) {
    LayoutReading reading;
    const qsizetype count = bytes.size() / size;
    qsizetype faults = 0;
    for (qsizetype index = 0; index < count && faults < 2; ++index) {
        const QByteArrayView stored = bytes.sliced(index * size, size);
        const AttendanceRecord record = recordOf(stored, size);
        const auto noteFirst = [&](QString& first, const QString& fault) {
            if (first.isEmpty() && !fault.isEmpty())
                first = u"record %1 has %2"_s.arg(index + 1).arg(fault);
        };
        const QString fault = userFault(record, size);
        if (!fault.isEmpty() && ++faults == 1)
            reading.loneWithoutUserId = record.enrolmentNumber.isEmpty();
        noteFirst(reading.userFault, fault);
        noteFirst(reading.unlistedValue, unlistedValue(record));
        noteFirst(reading.paddingFault, paddingFault(stored, size));
    }
    reading.loneWithoutUserId = reading.loneWithoutUserId && faults == 1 && count > 1;
    return reading;
}

// The layouts of `sizes` in which every record of `bytes` has a user (possible), those of them
// whose padding holds only zeros (padded), those whose records hold nothing but what the notes
// list (listed), those in which one record alone, among others, lacks its user ID while every
// record holds only what the notes list (loneOdd), and for each other one the first record that
// rules it out or holds what the notes do not list.
struct Layouts {
    QList<quint32> possible;
    QList<quint32> padded;
    QList<quint32> listed;
    QList<quint32> loneOdd;
    QStringList userFaults;
    QStringList unlisted;
};

Layouts readLayouts(QByteArrayView bytes, const QList<quint32>& sizes) {
    Layouts layouts;
    for (const quint32 size : sizes) {
        const LayoutReading reading = readLayout(bytes, size);
        const QString as = u"as %1-byte records, "_s.arg(size);
        if (!reading.userFault.isEmpty()) {
            layouts.userFaults << as + reading.userFault;
            if (reading.loneWithoutUserId && reading.unlistedValue.isEmpty() &&
                reading.paddingFault.isEmpty())
                layouts.loneOdd << size;
            continue;
        }
        layouts.possible << size;
        if (reading.paddingFault.isEmpty())
            layouts.padded << size;
        const QString unlisted =
            reading.paddingFault.isEmpty() ? reading.unlistedValue : reading.paddingFault;
        if (unlisted.isEmpty())
            layouts.listed << size;
        else
            layouts.unlisted << as + unlisted;
    }
    return layouts;
}

QString sizesText(const QList<quint32>& sizes) {
    QStringList texts;
    for (const quint32 size : sizes)
        texts << QString::number(size);
    return texts.join(u" and "_s);
}

// How many records `byteCount` bytes make in each of the layouts of `sizes`: "4 and 2".
QString countsText(const QList<quint32>& sizes, qsizetype byteCount) {
    QStringList texts;
    for (const quint32 size : sizes)
        texts << QString::number(byteCount / size);
    return texts.join(u" and "_s);
}

// The one layout of `sizes` in which `byteCount` bytes make the `countedRecords` the clock
// counts; 0 when none does.
quint32 layoutCounted(const QList<quint32>& sizes, qsizetype byteCount, quint32 countedRecords) {
    for (const quint32 size : sizes)
        if (quint64(byteCount) == quint64(size) * countedRecords)
            return size;
    return 0;
}

// Why no layout of `layouts` is taken for the `byteCount` bytes.
QString noLayoutReason(const Layouts& layouts, qsizetype byteCount, quint32 countedRecords) {
    const QString bytesText = u"the %1 bytes of attendance data"_s.arg(byteCount);
    if (layouts.possible.isEmpty())
        return bytesText + u" read plausibly in no record layout: "_s +
               layouts.userFaults.join(u"; "_s);
    if (!layouts.listed.isEmpty())
        return bytesText +
               u" read plausibly as %1-byte records alike, giving %2 records, and the clock "
               u"counts %3: which the clock stored cannot be told"_s.arg(sizesText(layouts.listed))
                   .arg(countsText(layouts.listed, byteCount))
                   .arg(countedRecords);
    if (layouts.possible.size() > 1)
        return bytesText +
               u" read as %1-byte records alike, giving %2 records where the clock counts %3, "
               u"and in each a record holds what no clock was seen to store: "_s
                   .arg(sizesText(layouts.possible))
                   .arg(countsText(layouts.possible, byteCount))
                   .arg(countedRecords) +
               layouts.unlisted.join(u"; "_s) + u": which the clock stored cannot be told"_s;
    const quint32 size = layouts.possible.first();
    return bytesText +
           u" read only as %1-byte records, %2, and that gives %3 records where the clock "
           u"counts %4"_s.arg(size)
               .arg(layouts.unlisted.first().section(u", "_s, 1))
               .arg(byteCount / size)
               .arg(countedRecords) +
           (layouts.userFaults.isEmpty() ? QString() : u"; "_s + layouts.userFaults.join(u"; "_s));
}

// The layout of the records in `bytes`, a whole number of records of each size in `sizes`,
// among those whose every record has a user number or ID: the one that gives the
// `countedRecords` the clock counts, whatever in/out states or verify methods its records hold,
// when its padding holds only zeros or no other layout remains; failing that, the only one whose
// records hold nothing but what the notes list. 0, with the reason, when no layout or more than
// one remains. The clock's count is what tells a reading from the clock's own where the fields
// leave the layout open: the user fields, states and methods alone may read in a wrong layout.
// (The byte count gives each layout another number of records, so at most one gives the
// clock's.)
quint32 chooseLayout(QByteArrayView bytes, const QList<quint32>& sizes, quint32 countedRecords,
                     QString& failure) {
    const Layouts layouts = readLayouts(bytes, sizes);
    const quint32 counted = layoutCounted(layouts.possible, bytes.size(), countedRecords);
    if (counted != 0 && (layouts.padded.contains(counted) || layouts.possible.size() == 1))
        return counted;
    if (layouts.listed.size() == 1)
        return layouts.listed.first();
    // A record without its user ID among records that read whole, in the layout that gives the
    // clock's count, where no other layout reads as the notes list: a record the clock stored
    // odd, which is kept aside (recordOddity) rather than keeping the others on the clock.
    const quint32 loneOdd = layoutCounted(layouts.loneOdd, bytes.size(), countedRecords);
    if (loneOdd != 0 && layouts.listed.isEmpty())
        return loneOdd;
    failure = noLayoutReason(layouts, bytes.size(), countedRecords);
    return 0;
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
    if (record.enrolmentNumber.isEmpty())
        return u"no user ID"_s;
    if (exporting::isUnsafeFieldValue(record.enrolmentNumber.toLatin1()))
        return u"a user ID with a quote, a comma or a control character, which the export "
               u"cannot carry"_s;
    return device_common::implausibleTimeReason(record.time, latest);
}

bool parseAttendanceData(QByteArrayView dataSet, quint32 countedRecords,
                         std::vector<AttendanceRecord>& records, QString& failure) {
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
    QList<quint32> sizes;
    for (const quint32 size : RecordSizes)
        if (byteCount % size == 0)
            sizes << size;
    if (sizes.isEmpty()) {
        failure = u"%1 bytes of attendance data are no whole number of records"_s.arg(byteCount);
        return false;
    }
    const quint32 taken = chooseLayout(bytes, sizes, countedRecords, failure);
    if (taken == 0)
        return false;
    records.reserve(byteCount / taken);
    for (qsizetype at = 0; at < bytes.size(); at += taken)
        records.push_back(recordOf(bytes.sliced(at, taken), taken));
    return true;
}

} // namespace kl::devices::zk
