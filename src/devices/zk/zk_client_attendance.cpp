// The attendance records' read: the count, the clock's prepared buffer read in chunks within
// a bound that grows with its size, the records parsed, and the buffer freed whatever came.
#include "devices/zk/zk_client.h"

#include <QDeadlineTimer>

namespace kl::devices::zk {

namespace {

using namespace Qt::StringLiterals;

// Bytes asked for by each read of the clock's prepared buffer.
constexpr quint32 BufferChunkSize = 0xFFC0;
// The largest record, and the most records and record bytes we accept, whatever the clock
// counts or announces: far above any VF-series clock's capacity of 100,000 records.
constexpr quint32 LargestRecordSize = 40;
constexpr quint32 MostRecords = 400'000;
constexpr quint32 MaxAttendanceBytes = 4 + MostRecords * LargestRecordSize;
// The slowest a clock may send its records: the device paces 1 KiB every 20 ms, so a transfer
// slower than this is broken, however steadily its packets come.
constexpr quint64 SlowestBytesPerSecond = 1024;
constexpr int RecordCountOffset = 32;

} // namespace

bool ZkClient::ReadAttendanceCount(qint32, qint32& count) {
    Packet sizes;
    if (!requestOk(Code::GetFreeSizes, {}, sizes))
        return false;
    if (sizes.data.size() < RecordCountOffset + 4)
        return fail(ZkFailure::BrokenReply, u"the counters reply is too short"_s);
    const quint32 counted = readU32(sizes.data, RecordCountOffset);
    if (counted > MostRecords)
        return fail(ZkFailure::BrokenReply,
                    u"the clock counts %1 records, more than any clock holds"_s.arg(counted));
    count = qint32(counted);
    return true;
}

bool ZkClient::LoadAttendanceRecords(qint32 machine) {
    m_records.clear();
    m_nextRecord = 0;
    m_countedRecords = 0;
    qint32 counted = 0;
    if (!ReadAttendanceCount(machine, counted))
        return false;
    m_countedRecords = counted;
    const quint32 count = quint32(counted);
    // A clock just restarted, or busy, may count none while it holds records: its data set,
    // one request more, tells. One that holds none refuses to prepare it.
    QByteArray dataSet;
    const bool read = readAttendanceDataSet(count, dataSet);
    if (count == 0 && !read && m_failure == ZkFailure::Rejected)
        return fail(ZkFailure::NoRecords, u"the clock holds no attendance records"_s);
    // The clock's buffer is freed whatever the transfer gave; a failure here changes nothing.
    if (m_inSession && m_failure != ZkFailure::TimedOut) {
        const ZkFailure failure = m_failure;
        const QString failureText = m_failureText;
        requestOk(Code::FreeData);
        m_failure = failure;
        m_failureText = failureText;
    }
    if (!read)
        return false;
    std::vector<AttendanceRecord> records;
    QString failure;
    if (!parseAttendanceData(dataSet, count, records, failure))
        return fail(ZkFailure::BrokenReply, failure);
    if (records.empty() && count == 0)
        return fail(ZkFailure::NoRecords, u"the clock holds no attendance records"_s);
    // The clock said it holds records: an empty data set is a failed read, not an empty clock.
    if (records.empty())
        return fail(ZkFailure::BrokenReply,
                    u"the clock counts %1 records and 0 were read"_s.arg(count));
    m_records = std::move(records);
    m_failure = ZkFailure::None;
    return true;
}

bool ZkClient::readAttendanceDataSet(quint32 recordCount, QByteArray& dataSet) {
    m_failure = ZkFailure::None;
    QByteArray ask;
    ask.append(char(1));
    appendU16(ask, Code::AttendanceData);
    appendU32(ask, 0);
    appendU32(ask, 0);
    Packet reply;
    if (!m_inSession)
        return fail(ZkFailure::NotConnected, u"no session with the clock"_s);
    if (!request(Code::PrepareBuffer, ask, reply))
        return false;
    // Never more than the counted records can fill and one chunk of margin, nor more than the
    // cap (all a clock that counts none is held to): a clock that goes on serving is stopped
    // there.
    const quint64 most =
        recordCount == 0
            ? MaxAttendanceBytes
            : qMin<quint64>(4 + quint64(recordCount) * LargestRecordSize + BufferChunkSize,
                            MaxAttendanceBytes);
    const auto keptServing = [&](quint64 bytes) {
        return fail(
            ZkFailure::BrokenReply,
            u"the clock kept serving: %1 bytes for the %2 records it counts"_s.arg(bytes).arg(
                recordCount));
    };
    if (reply.code == Code::Data) {
        if (quint64(reply.data.size()) > most)
            return keptServing(quint64(reply.data.size()));
        dataSet = reply.data;
        return true;
    }
    if (reply.code != Code::AckOk)
        return fail(ZkFailure::Rejected, u"the clock answered "_s + replyCodeText(reply.code) +
                                             u" when asked for its records"_s);
    if (reply.data.size() < 5 || reply.data[0] != 0)
        return fail(ZkFailure::BrokenReply, u"the clock offers its records in a form we do not "
                                            u"read"_s);
    const quint32 size = readU32(reply.data, 1);
    if (size > most)
        return keptServing(size);
    if (size < 4)
        return fail(ZkFailure::BrokenReply,
                    u"the clock announces %1 bytes for %2 records"_s.arg(size).arg(recordCount));
    const QDeadlineTimer deadline(dataSetTime(size));
    dataSet.clear();
    dataSet.reserve(size);
    for (quint32 offset = 0; offset < size; offset += BufferChunkSize) {
        QByteArray chunk;
        if (!readBufferChunk(offset, qMin(BufferChunkSize, size - offset), deadline, chunk))
            return false;
        dataSet.append(chunk);
    }
    return true;
}

// The whole read of a data set of `size` bytes: each chunk may take the reply time-out to
// start, and the bytes may come as slowly as the slowest clock we wait for.
std::chrono::milliseconds ZkClient::dataSetTime(quint32 size) const {
    const quint64 chunks = (quint64(size) + BufferChunkSize - 1) / BufferChunkSize;
    return m_timeouts.reply * qint64(chunks + 1) +
           std::chrono::milliseconds(quint64(size) * 1000 / SlowestBytesPerSecond);
}

// One read of the prepared buffer: the bytes come inline, or announced and then in pieces
// closed by ACK_OK. Anything but exactly the bytes asked for breaks the transfer off, and so
// do more data packets than the bytes asked for and a read that outlasts `deadline`.
bool ZkClient::readBufferChunk(quint32 offset, quint32 length, const QDeadlineTimer& deadline,
                               QByteArray& chunk) {
    const auto late = [&] {
        return fail(
            ZkFailure::TimedOut,
            u"the clock sent %1 of %2 bytes at %3 and did not finish in time"_s.arg(chunk.size())
                .arg(length)
                .arg(offset));
    };
    if (deadline.hasExpired())
        return late();
    QByteArray ask;
    appendU32(ask, offset);
    appendU32(ask, length);
    Packet packet;
    if (!request(Code::ReadBuffer, ask, packet))
        return false;
    const quint16 replyId = packet.replyId;
    const auto shortBy = [&](const QString& what) {
        return fail(ZkFailure::BrokenReply,
                    u"the clock sent %1 of %2 bytes at %3: %4"_s.arg(chunk.size())
                        .arg(length)
                        .arg(offset)
                        .arg(what));
    };
    if (packet.code == Code::Data) {
        chunk = packet.data;
        return quint32(chunk.size()) == length || shortBy(u"the piece has another size"_s);
    }
    if (packet.code != Code::PrepareData)
        return fail(ZkFailure::Rejected, u"the clock answered "_s + replyCodeText(packet.code) +
                                             u" when asked for its records"_s);
    if (packet.data.size() < 4 || readU32(packet.data, 0) != length)
        return shortBy(u"the clock announced another size"_s);
    chunk.reserve(length);
    // Every data packet of a clock that is sending carries at least one byte.
    for (quint32 packets = 0; packets <= length; ++packets) {
        if (deadline.hasExpired())
            return late();
        const std::chrono::milliseconds left{qMax<qint64>(0, deadline.remainingTime())};
        bool timedOut = false;
        if (!awaitPacket(replyId, qMin(m_timeouts.reply, left), packet, timedOut))
            return timedOut && deadline.hasExpired() ? late() : shortBy(m_failureText);
        if (packet.code == Code::AckOk)
            return quint32(chunk.size()) == length || shortBy(u"the transfer ended early"_s);
        if (packet.code != Code::Data)
            return shortBy(replyCodeText(packet.code));
        if (quint32(chunk.size() + packet.data.size()) > length)
            return shortBy(u"more bytes came than announced"_s);
        chunk.append(packet.data);
    }
    return shortBy(u"more data packets came than bytes were asked for"_s);
}

bool ZkClient::NextAttendanceRecord(qint32, QString& enrolmentNumber, qint32& verifyMethod,
                                    qint32& state, qint32& year, qint32& month, qint32& day,
                                    qint32& hour, qint32& minute, qint32& second,
                                    qint32& workCode) {
    if (m_nextRecord >= m_records.size())
        return false;
    const AttendanceRecord& record = m_records[m_nextRecord++];
    enrolmentNumber = record.enrolmentNumber;
    verifyMethod = record.verifyMethod;
    state = record.state;
    year = record.time.year;
    month = record.time.month;
    day = record.time.day;
    hour = record.time.hour;
    minute = record.time.minute;
    second = record.time.second;
    workCode = record.workCode;
    return true;
}

bool ZkClient::ClearAttendanceRecords(qint32) {
    return requestOk(Code::ClearAttendance);
}

} // namespace kl::devices::zk
