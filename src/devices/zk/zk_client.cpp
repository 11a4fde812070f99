// The client's session and its requests; the attendance records' read, the one long transfer,
// is in zk_client_attendance.cpp.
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
const QString SdkVersionText = u"1.0 Kestrelink VF-series client"_s;
const QString StoppedText = u"Stopped"_s;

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
                    u"the clock refused the session: "_s + replyCodeText(reply.code));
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
        return fail(ZkFailure::Rejected, u"the clock answered "_s + replyCodeText(reply.code));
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
    // An acknowledgement without a version tells nothing of the firmware.
    if (text.trimmed().isEmpty())
        return fail(ZkFailure::BrokenReply,
                    reply.data.isEmpty()
                        ? u"the clock answered the version request with ACK_OK and no data"_s
                        : u"the clock answered the version request with an empty version"_s);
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
