#include "devices/zk/zk_client.h"

#include "platform/event_pump.h"
#include "platform/net/connect_failure.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace kl::devices::zk {

namespace {

using namespace Qt::StringLiterals;

// The comm password the program uses on every clock; a clock with another one refuses us.
constexpr quint32 CommPassword = 0;
// The free byte of the comm key; the clock reads it from the key itself.
constexpr quint8 CommKeySalt = 50;
// What the relay time is multiplied by on the wire: current VF-series firmware counts the
// unlock time in tenths of a second.
constexpr qint32 RelayUnitsPerSecond = 10;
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
const QString SdkVersionText = u"1.0 Kestrelink VF-series client"_s;
const QString StoppedText = u"Stopped"_s;

QString codeText(quint16 code) {
    switch (code) {
    case Code::AckError:
        return u"ACK_ERROR"_s;
    case Code::AckUnauthorised:
        return u"ACK_UNAUTH"_s;
    default:
        return u"reply code %1"_s.arg(code);
    }
}

// Text up to the first NUL.
QString textOf(const QByteArray& data) {
    const qsizetype end = data.indexOf('\0');
    return QString::fromLatin1(end < 0 ? data : data.left(end));
}

// The daylight-saving moments travel as month << 24 | day << 16 | hour << 8 | minute, the
// month counted from 1. Nobody has confirmed this against a clock's capture yet.
bool packMoment(const QString& text, quint32& packed) {
    const QStringList parts = text.split(QRegularExpression(u"[- :]"_s));
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint number = part.toUInt(&ok);
        if (!ok || number > 255)
            return false;
        value = value << 8 | number;
    }
    packed = value;
    return true;
}

QString unpackMoment(quint32 packed) {
    const auto two = [](quint32 value) {
        return u"%1"_s.arg(value & 0xFF, 2, 10, QLatin1Char('0'));
    };
    return two(packed >> 24) + u"-"_s + two(packed >> 16) + u" "_s + two(packed >> 8) + u":"_s +
           two(packed);
}

} // namespace

ZkClient::ZkClient(ZkTimeouts timeouts) : m_timeouts(timeouts) {}

ZkClient::~ZkClient() {
    Disconnect();
}

bool ZkClient::fail(ZkFailure failure, const QString& text) {
    m_failure = failure;
    m_failureText = text;
    return false;
}

bool ZkClient::ConnectClock(const QString& address, qint32 port) {
    Disconnect();
    m_records.clear();
    // The connection is waited on with events turning, as the mail client's is: the window
    // answers while a dead clock runs out its time-outs.
    const bool connected =
        m_channel.connectTo(address, quint16(port), m_timeouts.connect, m_abandonWhen);
    if (abandoned()) {
        closeSocket();
        return fail(ZkFailure::Stopped, StoppedText);
    }
    if (!connected) {
        const QString reason = platform::net::connectFailureText(
            m_channel.connectFailure(), address,
            int(std::chrono::duration_cast<std::chrono::seconds>(m_timeouts.connect).count()));
        closeSocket();
        return fail(ZkFailure::NotConnected,
                    u"no connection to %1:%2: %3"_s.arg(address).arg(port).arg(reason));
    }
    // Small requests, each waiting for its answer: nothing is gained by holding them back.
    m_channel.sendWithoutDelay();
    m_session = 0;
    m_nextReplyId = 0;
    Packet reply;
    if (!request(Code::Connect, {}, reply)) {
        closeSocket();
        return false;
    }
    m_session = reply.session;
    if (reply.code == Code::AckUnauthorised) {
        if (!request(Code::Auth, commKey(CommPassword, m_session, CommKeySalt), reply)) {
            closeSocket();
            return false;
        }
    }
    if (reply.code != Code::AckOk) {
        closeSocket();
        return fail(ZkFailure::Rejected,
                    u"the clock refused the session: "_s + codeText(reply.code));
    }
    m_inSession = true;
    m_failure = ZkFailure::None;
    return true;
}

void ZkClient::Disconnect() {
    if (m_inSession) {
        // The clock frees the session and does what waits for it; its answer is not needed.
        Packet reply;
        bool timedOut = false;
        const quint16 replyId = quint16(m_nextReplyId++);
        if (send(tcpFrame(Code::Exit, m_session, replyId)))
            awaitPacket(replyId, m_timeouts.closing, reply, timedOut);
    }
    closeSocket();
}

void ZkClient::closeSocket() {
    m_inSession = false;
    m_channel.close();
    m_reader.clear();
}

bool ZkClient::send(const QByteArray& frame) {
    if (m_channel.send(frame, m_timeouts.reply))
        return true;
    if (abandoned())
        return fail(ZkFailure::Stopped, StoppedText);
    return fail(ZkFailure::NotConnected, m_channel.isOpen()
                                             ? u"the request could not be sent in time"_s
                                             : u"the request could not be sent: the connection "
                                               u"ended"_s);
}

// Waits for the next packet that answers `replyId`; packets of earlier requests and events
// are passed over.
bool ZkClient::awaitPacket(quint16 replyId, std::chrono::milliseconds within, Packet& packet,
                           bool& timedOut) {
    timedOut = false;
    const QDeadlineTimer deadline(within);
    while (true) {
        QString failure;
        switch (m_reader.next(packet, failure)) {
        case FrameReader::Status::Complete:
            if (packet.replyId == replyId)
                return true;
            continue;
        case FrameReader::Status::Broken:
            return fail(ZkFailure::BrokenReply, failure);
        case FrameReader::Status::NeedMore:
            break;
        }
        if (!m_channel.isOpen())
            return fail(ZkFailure::NotConnected, u"the clock closed the connection"_s);
        if (abandoned())
            return fail(ZkFailure::Stopped, StoppedText);
        if (deadline.hasExpired()) {
            timedOut = true;
            return fail(ZkFailure::TimedOut, u"the clock did not answer in time"_s);
        }
        awaitBytes(std::chrono::milliseconds(deadline.remainingTime()));
    }
}

void ZkClient::awaitBytes(std::chrono::milliseconds within) {
    // Registered, so that a wait started on top of this one also ends on its condition.
    const platform::AbandonableWait wait(m_abandonWhen);
    m_channel.waitFor(
        [&] {
            const QByteArray arrived = m_channel.readAvailable();
            m_reader.feed(arrived);
            return !arrived.isEmpty() || !m_channel.isOpen() || wait.abandoned();
        },
        within);
}

// Sends one request and waits for the first packet of its answer. After a time-out the very
// same packet goes out once more: a clock that did run the request only sends its answer
// again, so nothing runs twice.
bool ZkClient::request(quint16 code, QByteArrayView data, Packet& reply) {
    if (abandoned())
        return fail(ZkFailure::Stopped, StoppedText);
    if (m_nextReplyId > 0xFFFF)
        return fail(ZkFailure::Rejected, u"the session has used up its request numbers"_s);
    const quint16 replyId = quint16(m_nextReplyId++);
    const QByteArray frame = tcpFrame(code, m_session, replyId, data);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool timedOut = false;
        if (!send(frame))
            return false;
        if (awaitPacket(replyId, m_timeouts.reply, reply, timedOut))
            return true;
        if (!timedOut)
            return false;
    }
    return false;
}

bool ZkClient::requestOk(quint16 code, QByteArrayView data) {
    Packet reply;
    return requestOk(code, data, reply);
}

bool ZkClient::requestOk(quint16 code, QByteArrayView data, Packet& reply) {
    if (!m_inSession)
        return fail(ZkFailure::NotConnected, u"no session with the clock"_s);
    if (!request(code, data, reply))
        return false;
    if (reply.code != Code::AckOk && reply.code != Code::AckData)
        return fail(ZkFailure::Rejected, u"the clock answered "_s + codeText(reply.code));
    return true;
}

bool ZkClient::ReadClockTime(qint32, qint32& year, qint32& month, qint32& day, qint32& hour,
                             qint32& minute, qint32& second) {
    Packet reply;
    if (!requestOk(Code::GetTime, {}, reply))
        return false;
    if (reply.data.size() < 4)
        return fail(ZkFailure::BrokenReply, u"the time reply holds no time"_s);
    const ClockTime time = decodeClockTime(readU32(reply.data, 0));
    year = time.year;
    month = time.month;
    day = time.day;
    hour = time.hour;
    minute = time.minute;
    second = time.second;
    return true;
}

bool ZkClient::WriteClockTime(qint32, qint32 year, qint32 month, qint32 day, qint32 hour,
                              qint32 minute, qint32 second) {
    quint32 value = 0;
    if (!encodeClockTime({year, month, day, hour, minute, second}, value))
        return fail(ZkFailure::Rejected, u"the clock cannot hold that time"_s);
    QByteArray data;
    appendU32(data, value);
    return requestOk(Code::SetTime, data);
}

bool ZkClient::readOption(const QString& name, QString& value) {
    Packet reply;
    if (!requestOk(Code::OptionsRead, name.toLatin1() + '\0', reply))
        return false;
    const QString text = textOf(reply.data);
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return fail(ZkFailure::BrokenReply, u"the option reply holds no value"_s);
    value = text.mid(equals + 1);
    return true;
}

bool ZkClient::writeOption(const QString& name, const QString& value) {
    return requestOk(Code::OptionsWrite, (name + u"="_s + value).toLatin1() + '\0');
}

bool ZkClient::ReadModelText(qint32, QString& text) {
    return readOption(u"~DeviceName"_s, text);
}

bool ZkClient::ReadFirmwareText(qint32, QString& text) {
    Packet reply;
    if (!requestOk(Code::GetVersion, {}, reply))
        return false;
    text = textOf(reply.data);
    return true;
}

bool ZkClient::ReadSdkVersion(QString& text) {
    text = SdkVersionText;
    return true;
}

// Clocks differ: some answer a restart, some do not, some restart only once the session
// ends. So the answer is awaited briefly, and the session is ended without waiting.
bool ZkClient::RestartClock(qint32) {
    if (!m_inSession)
        return fail(ZkFailure::NotConnected, u"no session with the clock"_s);
    const quint16 restartId = quint16(m_nextReplyId++);
    const quint16 exitId = quint16(m_nextReplyId++);
    Packet reply;
    bool timedOut = false;
    const bool sent = send(tcpFrame(Code::Restart, m_session, restartId));
    if (sent)
        awaitPacket(restartId, m_timeouts.closing, reply, timedOut);
    if (sent)
        send(tcpFrame(Code::Exit, m_session, exitId));
    closeSocket();
    return sent;
}

bool ZkClient::SetClockEnabled(qint32, bool enabled) {
    return requestOk(enabled ? Code::EnableDevice : Code::DisableDevice);
}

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
    qint32 counted = 0;
    if (!ReadAttendanceCount(machine, counted))
        return false;
    const quint32 count = quint32(counted);
    if (count == 0)
        return fail(ZkFailure::NoRecords, u"the clock holds no attendance records"_s);
    QByteArray dataSet;
    const bool read = readAttendanceDataSet(count, dataSet);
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
    // cap: a clock that goes on serving is stopped there.
    const quint64 most = qMin<quint64>(
        4 + quint64(recordCount) * LargestRecordSize + BufferChunkSize, MaxAttendanceBytes);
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
        return fail(ZkFailure::Rejected, u"the clock answered "_s + codeText(reply.code) +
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
        return fail(ZkFailure::Rejected, u"the clock answered "_s + codeText(packet.code) +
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
            return shortBy(codeText(packet.code));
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

bool ZkClient::TriggerRelay(qint32, qint32 relayTime) {
    if (relayTime < 0 || relayTime > 0xFFFF)
        return fail(ZkFailure::Rejected, u"the relay time %1 is out of range"_s.arg(relayTime));
    QByteArray data;
    appendU32(data, quint32(relayTime * RelayUnitsPerSecond));
    return requestOk(Code::Unlock, data);
}

bool ZkClient::ReadDaylightSaving(qint32, qint32& support, QString& begin, QString& end) {
    QString on;
    QString start;
    QString stop;
    if (!readOption(u"DaylightSavingTimeOn"_s, on) || !readOption(u"DaylightSavingTime"_s, start) ||
        !readOption(u"StandardTime"_s, stop))
        return false;
    bool ok[3] = {};
    const qint32 flag = on.toInt(&ok[0]);
    const quint32 packedStart = start.toUInt(&ok[1]);
    const quint32 packedStop = stop.toUInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2])
        return fail(ZkFailure::BrokenReply, u"the daylight-saving options are no numbers"_s);
    support = flag;
    begin = unpackMoment(packedStart);
    end = unpackMoment(packedStop);
    return true;
}

bool ZkClient::WriteDaylightSaving(qint32, qint32 support, const QString& begin,
                                   const QString& end) {
    quint32 packedStart = 0;
    quint32 packedStop = 0;
    if (!packMoment(begin, packedStart) || !packMoment(end, packedStop))
        return fail(ZkFailure::Rejected, u"the daylight-saving moments are not MM-DD hh:mm"_s);
    return writeOption(u"DaylightSavingTimeOn"_s, QString::number(support)) &&
           writeOption(u"DaylightSavingTime"_s, QString::number(packedStart)) &&
           writeOption(u"StandardTime"_s, QString::number(packedStop)) &&
           requestOk(Code::RefreshOptions);
}

bool ZkClient::RemoveAdministrators(qint32) {
    return requestOk(Code::ClearAdministrators);
}

} // namespace kl::devices::zk
