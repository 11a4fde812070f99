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

// Why `record` cannot be a record of the layout of `size` bytes; empty when it can be. Only
// what every record of the layout has counts: a user number a clock gives, or a user ID.
QString userFault(const AttendanceRecord& record, quint32 size) {
    const QString& user = record.enrolmentNumber;
    if (size == 40)
        return user.isEmpty() ? u"no user ID"_s : QString();
    const quint32 number = user.toUInt();
    return number == 0 || number > HighestUserNumber ? u"the user number %1"_s.arg(user)
                                                     : QString();
}

// What in `record` lies outside what the clocks' notes list for its fields: an in/out state or
// verify method they do not name, something other than zeros where the layout pads (the
// reserved bytes of a 16-byte record, the bytes after the end of a 40-byte record's user ID).
// Empty when nothing does. A clock may store such values all the same (a firmware that writes
// 255 where no state key was pressed, a reader with a newer verify method, a user ID field not
// zero-filled after its end): they only tell layouts apart that the user fields leave open.
QString unlistedField(QByteArrayView bytes, const AttendanceRecord& record, quint32 size) {
    if (record.state < 0 || record.state > HighestState)
        return u"the in/out state %1"_s.arg(record.state);
    if (record.verifyMethod < 0 || record.verifyMethod >= VerifyMethodsBelow)
        return u"the verify method %1"_s.arg(record.verifyMethod);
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
// one, or else the first with a field the notes do not list.
struct LayoutReading {
    QString userFault;
    QString unlistedField;
};

LayoutReading readLayout(QByteArrayView bytes, quint32 size) {
    LayoutReading reading;
    const qsizetype count = bytes.size() / size;
    for (qsizetype index = 0; index < count && reading.userFault.isEmpty(); ++index) {
        const QByteArrayView stored = bytes.sliced(index * size, size);
        const AttendanceRecord record = recordOf(stored, size);
        const auto where = [&](const QString& fault) {
            return u"record %1 has %2"_s.arg(index + 1).arg(fault);
        };
        if (const QString fault = userFault(record, size); !fault.isEmpty())
            reading.userFault = where(fault);
        else if (reading.unlistedField.isEmpty())
            if (const QString field = unlistedField(stored, record, size); !field.isEmpty())
                reading.unlistedField = where(field);
    }
    return reading;
}

// The layouts of `sizes` in which every record of `bytes` has a user (possible), those of them
// whose records hold nothing but what the notes list (listed), and for each other one the
// first record that rules it out or holds what the notes do not list.
struct Layouts {
    QList<quint32> possible;
    QList<quint32> listed;
    QStringList userFaults;
    QStringList unlisted;
};

Layouts readLayouts(QByteArrayView bytes, const QList<quint32>& sizes) {
    Layouts layouts;
    for (const quint32 size : sizes) {
        const LayoutReading reading = readLayout(bytes, size);
        if (!reading.userFault.isEmpty()) {
            layouts.userFaults << u"as %1-byte records, %2"_s.arg(size).arg(reading.userFault);
            continue;
        }
        layouts.possible << size;
        if (reading.unlistedField.isEmpty())
            layouts.listed << size;
        else
            layouts.unlisted << u"as %1-byte records, %2"_s.arg(size).arg(reading.unlistedField);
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
               u" read as %1-byte records alike, and in each a record holds what no "
               u"clock was seen to store: "_s.arg(sizesText(layouts.possible)) +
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

// The layout of the records in `bytes`, a whole number of records of each size in `sizes`:
// the only one whose every record has a user number or ID and holds nothing but what the notes
// list; of several such, the one that gives the `countedRecords` the clock counts; failing
// those, the only one whose every record has a user number or ID, when it gives that count.
// 0, with the reason, when no layout or more than one remains: where the listed fields leave
// the layout open, the user fields alone may read in a wrong layout, and the clock's count is
// what tells such a reading from the clock's own. (The byte count gives each layout another
// number of records, so at most one gives the clock's.)
quint32 chooseLayout(QByteArrayView bytes, const QList<quint32>& sizes, quint32 countedRecords,
                     QString& failure) {
    const Layouts layouts = readLayouts(bytes, sizes);
    if (layouts.listed.size() == 1)
        return layouts.listed.first();
    if (layouts.listed.size() > 1) {
        if (const quint32 counted = layoutCounted(layouts.listed, bytes.size(), countedRecords))
            return counted;
    } else if (layouts.possible.size() == 1 &&
               layoutCounted(layouts.possible, bytes.size(), countedRecords) != 0) {
        return layouts.possible.first();
    }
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
