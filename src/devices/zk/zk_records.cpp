#include "devices/zk/zk_records.h"

#include "devices/zk/zk_packet.h"

namespace kl::devices::zk {

namespace {

constexpr quint32 SecondsPerDay = 86400;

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

bool parseAttendanceData(QByteArrayView dataSet, quint32 recordCount,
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
    }
    return true;
}

} // namespace kl::devices::zk
