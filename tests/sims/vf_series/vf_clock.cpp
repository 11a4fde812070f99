/*
 * Simulates one clock per scenario entry: readClockSetup turns a JSON object into a ClockSetup
 * with defaults and checks, and VfClock serves that setup over a QTcpServer. Each connection
 * gathers bytes in its input and cuts them into requests with takeFrame. Each request is logged as
 * one JSON line through Log and answered by answer as a list of (delay, bytes) packets, which
 * queue may cut into pieces and drain writes, waiting on the connection's single-shot pacer timer
 * whenever a packet carries a delay. The records, clock time, options, session numbers, counters
 * and restart state are shared by all connections of a clock. The session, authentication, data
 * buffer and last reply belong to each connection's Connection, which is deleted when its socket
 * is destroyed. Scenario knobs script faults such as unanswered codes, error acknowledgements,
 * lost or delayed replies, a dropped data packet, endless empty data, refused connections and
 * downtime after a restart.
 */
#include "vf_clock.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vfsim {

namespace {

// Gives an invalid QDateTime when the text does not match this exact format.
QDateTime readTime(const QJsonValue& value) {
    return QDateTime::fromString(value.toString(), "yyyy-MM-dd HH:mm:ss");
}

// Entries that are not numbers become 0 through toInt.
QSet<int> readCodes(const QJsonValue& value) {
    QSet<int> codes;
    for (const QJsonValue& code : value.toArray())
        codes.insert(code.toInt());
    return codes;
}

} // namespace

// Only address and port are left as they were when the object lacks them, so the command-line
// values stand; every other field is set from JSON or from its default. On the first bad value it
// stores a message in failure and returns false, with setup possibly half filled.
bool readClockSetup(const QJsonObject& o, ClockSetup& setup, QString& failure) {
    if (o.contains("address"))
        setup.address = o["address"].toString();
    if (o.contains("port"))
        setup.port = quint16(o["port"].toInt());
    setup.session = quint16(o["session"].toInt(0));
    setup.time =
        o.contains("time") ? readTime(o["time"]) : QDateTime(QDate(2022, 3, 5), QTime(8, 1, 2));
    setup.model = o["model"].toString("VF380");
    setup.firmware = o["firmware"].toString("Ver 6.60 Apr 28 2017");
    setup.versionWithoutData = o["versionWithoutData"].toBool(false);
    setup.recordSize = o["recordSize"].toInt(40);
    // The record size picks one of the three byte layouts built in dataSet.
    if (setup.recordSize != 8 && setup.recordSize != 16 && setup.recordSize != 40) {
        failure = "recordSize must be 8, 16 or 40";
        return false;
    }
    for (const QJsonValue& value : o["records"].toArray()) {
        const QJsonObject r = value.toObject();
        Record record;
        record.user = r["user"].toString();
        record.userSn = quint16(r["userSn"].toInt(1));
        record.verify = quint8(r["verify"].toInt(1));
        record.state = quint8(r["state"].toInt(0));
        record.time = readTime(r["time"]);
        record.workCode = quint32(r["workCode"].toInt(0));
        record.idBytes = QByteArray::fromHex(r["idBytes"].toString().toLatin1());
        record.spareBytes = QByteArray::fromHex(r["spareBytes"].toString().toLatin1());
        // Empty id or spare bytes are allowed: dataSet then fills them from the user text and from
        // zeros.
        if ((!record.idBytes.isEmpty() && record.idBytes.size() != 24) ||
            (!record.spareBytes.isEmpty() && record.spareBytes.size() != 8)) {
            failure = "a record's idBytes must be 24 bytes and its spareBytes 8, in hex";
            return false;
        }
        if (!record.time.isValid()) {
            failure = "a record's time is not yyyy-MM-dd HH:mm:ss";
            return false;
        }
        setup.records << record;
    }
    // Many records without listing them: user numbers from 1, a second apart from "time".
    const int generated = o["generatedRecords"].toInt(0);
    for (int i = 0; i < generated; ++i) {
        Record record;
        record.user = QString::number(i + 1);
        record.userSn = quint16(i + 1);
        record.verify = 1;
        // Generated records alternate state 0, 1, 0, … For example, three generated records from
        // 08:01:02 are users 1, 2, 3 at 08:01:02, 08:01:03 and 08:01:04, added after any listed
        // records.
        record.state = quint8(i % 2);
        record.time = setup.time.addSecs(i);
        setup.records << record;
    }
    setup.users = quint32(o["users"].toInt(1));
    setup.admins = quint32(o["admins"].toInt(1));
    setup.commKey = quint32(o["commKey"].toInt(0));
    setup.refuseConnect = o["refuseConnect"].toBool(false);
    setup.noReply = readCodes(o["noReply"]);
    setup.ackError = readCodes(o["ackError"]);
    // Keys are command codes written as decimal text; each value is how many answers to that code
    // are swallowed.
    const QJsonObject lost = o["lostReplies"].toObject();
    for (auto it = lost.begin(); it != lost.end(); ++it)
        setup.lostReplies[it.key().toInt()] = it.value().toInt();
    const QJsonObject slow = o["replyDelayMs"].toObject();
    for (auto it = slow.begin(); it != slow.end(); ++it)
        setup.replyDelayMs[it.key().toInt()] = it.value().toInt();
    setup.pieceSize = o["pieceSize"].toInt(0);
    setup.restartUnanswered = o["restartUnanswered"].toBool(false);
    setup.restartDownMs = o["restartDownMs"].toInt(0);
    setup.paceMs = o["paceMs"].toInt(20);
    setup.dropLastData = o["dropLastData"].toBool(false);
    // Read as a double so values past the int range survive. -1 means the true buffer size is
    // announced.
    setup.announcedSize = qint64(o["announcedSize"].toDouble(-1));
    // -1 carries every shown record in a data set; a smaller count carries only the first ones.
    setup.dataSetRecords = o["dataSetRecords"].toInt(-1);
    setup.endlessEmptyData = o["endlessEmptyData"].toBool(false);
    // -1 reports the number of shown records in the free-sizes answer; any other value is reported
    // as it stands.
    setup.countedRecords = o["countedRecords"].toInt(-1);
    setup.clearKeepsRecords = o["clearKeepsRecords"].toBool(false);
    // The counters are compared only after being raised to 1 or more, so 0 never matches and turns
    // these faults off.
    setup.zeroCountAt = o["zeroCountAt"].toInt(0);
    setup.clearFailsAt = o["clearFailsAt"].toInt(0);
    // Each listing is a list of indexes into records. The nth session opened sees listing n-1 (see
    // shownRecords).
    for (const QJsonValue& listing : o["listings"].toArray()) {
        QList<int> places;
        for (const QJsonValue& place : listing.toArray())
            places << place.toInt();
        setup.listings << places;
    }
    return true;
}

// An empty path leaves the file closed and still returns true, so write then drops every line.
bool Log::open(const QString& path) {
    m_file.setFileName(path);
    return path.isEmpty() || m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void Log::write(const QJsonObject& line) {
    if (!m_file.isOpen())
        return;
    // One compact JSON object per line, flushed at once so a reader following the file sees each
    // packet without delay.
    m_file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush();
}

// The options seeded here are those an options read can answer from the start. An options write
// adds to them or changes them. A scenario session of 0 leaves the first session number as it was.
VfClock::VfClock(int index, ClockSetup setup, Log& log)
    : m_index(index), m_setup(std::move(setup)), m_log(log) {
    m_options["~DeviceName"] = m_setup.model;
    m_options["DaylightSavingTimeOn"] = "0";
    m_options["DaylightSavingTime"] = "0";
    m_options["StandardTime"] = "0";
    if (m_setup.session != 0)
        m_nextSession = m_setup.session;
    connect(&m_server, &QTcpServer::newConnection, this, &VfClock::accept);
}

bool VfClock::listen(QString& failure) {
    if (m_server.listen(QHostAddress(m_setup.address), m_setup.port))
        return true;
    failure = QString("cannot listen on %1:%2: %3")
                  .arg(m_setup.address)
                  .arg(m_setup.port)
                  .arg(m_server.errorString());
    return false;
}

// Takes every pending connection in one signal. While refuseConnect is set, or during a restart's
// down time, each connection is aborted at once.
void VfClock::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const bool down = m_downUntil.isValid() && QDateTime::currentDateTime() < m_downUntil;
        if (m_setup.refuseConnect || down) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Without pacing every packet leaves at once, never held back for an acknowledgement.
        if (m_setup.paceMs == 0)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* connection = new Connection;
        connection->socket = socket;
        // The pacer and flood timers are children of the socket, so they go when it is destroyed.
        connection->pacer = new QTimer(socket);
        connection->pacer->setSingleShot(true);
        m_connections << connection;
        connect(connection->pacer, &QTimer::timeout, this,
                [this, connection] { drain(connection); });
        connection->flood = new QTimer(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { receive(connection); });
        // A client may end the connection while an answer is being written (from within
        // drain): the connection's state goes with its socket, once nothing uses it any more.
        connect(socket, &QObject::destroyed, this, [connection] { delete connection; });
        // On disconnect: stop both timers, drop unsent packets, and free the session number for
        // reuse. The deferred delete of the socket then also deletes the Connection through the
        // destroyed handler.
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
            connection->pacer->stop();
            connection->flood->stop();
            connection->outbox.clear();
            m_sessions.remove(connection->session);
            m_connections.removeOne(connection);
            connection->socket->deleteLater();
        });
    }
}

void VfClock::receive(Connection* connection) {
    // Input builds up across reads, so a request split over several reads is answered once
    // takeFrame finds it whole. A frame flagged broken aborts the connection after the whole
    // requests before it have been handled.
    connection->input += connection->socket->readAll();
    Request request;
    bool broken = false;
    while (takeFrame(connection->input, request, broken))
        handle(connection, request);
    if (broken)
        connection->socket->abort();
}

void VfClock::handle(Connection* c, const Request& request) {
    // Every request is logged, including those that go unanswered. "executed" is false for a bad
    // checksum, an unknown session, a repeat or a code scripted not to answer.
    QJsonObject line{{"clock", m_index},
                     {"code", request.code},
                     {"session", request.session},
                     {"replyId", request.replyId},
                     {"checksumOk", request.checksumOk},
                     {"data", QString::fromLatin1(request.data.toHex())},
                     {"packet", QString::fromLatin1(request.raw.toHex())}};
    // Like the device: a bad checksum or a session it does not know gets no answer at all.
    bool known = request.code == CmdConnect || (c->open && request.session == c->session);
    // A repeat is a request on the same connection whose replyId equals that of the last answered
    // one; a connect is never a repeat.
    bool repeated = known && request.code != CmdConnect && c->hasPrevious &&
                    request.replyId == c->previousReplyId;
    const bool runs =
        request.checksumOk && known && !repeated && !m_setup.noReply.contains(request.code);
    line["executed"] = runs;
    m_log.write(line);
    if (!request.checksumOk || !known || m_setup.noReply.contains(request.code))
        return;
    // A repeat is answered below even though it is logged as not executed.
    if (repeated) {
        // The device sends its last answer again and runs nothing twice.
        queue(c, {{0, c->previousReply}});
        return;
    }
    QList<QPair<int, QByteArray>> packets = answer(c, request);
    if (packets.isEmpty())
        return;
    // A slow clock runs the command at once and answers late.
    packets.first().first += m_setup.replyDelayMs.value(request.code);
    c->hasPrevious = true;
    c->previousReplyId = request.replyId;
    // Only the last packet is kept, so a repeated read that ended in a multi-packet transfer gets
    // just its final ACK_OK. This is recorded before the lost-reply check, so an answer that was
    // swallowed can still be sent on a repeat.
    c->previousReply = packets.last().second;
    // operator[] makes a 0 entry for unscripted codes, and the decrement stays in the setup. With
    // a count of 2, the first two answers to that code are dropped and the third is sent.
    int& lost = m_setup.lostReplies[request.code];
    if (lost > 0) {
        --lost;
        return;
    }
    queue(c, packets);
    // The Exit answer is queued before the session is closed. A restart asked for earlier runs
    // only now, deferred to the event loop instead of from inside handle.
    if (request.code == CmdExit) {
        c->open = false;
        m_sessions.remove(c->session);
        if (m_restartPending)
            QTimer::singleShot(0, this, &VfClock::restartNow);
    }
}

QList<QPair<int, QByteArray>> VfClock::answer(Connection* c, const Request& r) {
    const auto reply = [&r, c](quint16 code, const QByteArray& data = {}) {
        return QList<QPair<int, QByteArray>>{{0, frame(code, c->session, r.replyId, data)}};
    };
    if (r.code == CmdConnect) {
        // Skips session numbers in use and 0. For example, if the next number is 5 and another
        // connection holds 5, this connection gets 6 and the next search starts from 7.
        while (m_sessions.contains(m_nextSession) || m_nextSession == 0)
            ++m_nextSession;
        c->session = m_nextSession++;
        m_sessions.insert(c->session);
        ++m_sessionsOpened;
        c->open = true;
        // With a commKey of 0, no authentication step is needed.
        c->authenticated = m_setup.commKey == 0;
        return reply(c->authenticated ? AckOk : AckUnauth);
    }
    if (r.code == CmdAuth) {
        c->authenticated = keyMatches(r.data, m_setup.commKey, c->session);
        return reply(c->authenticated ? AckOk : AckUnauth);
    }
    // Every command other than connect and auth needs authentication first. This check comes
    // before ackError, so an unauthenticated scripted error still gets AckUnauth.
    if (!c->authenticated)
        return reply(AckUnauth);
    if (m_setup.ackError.contains(r.code))
        return reply(AckError);
    switch (r.code) {
    case CmdExit:
        m_enabled = true;
        return reply(AckOk);
    case CmdEnable:
    case CmdDisable:
        m_enabled = r.code == CmdEnable;
        return reply(AckOk);
    case CmdRefreshData:
    case CmdRefreshOption:
        return reply(AckOk);
    case CmdGetTime: {
        QByteArray data;
        put32(data, encodeTime(m_setup.time));
        return reply(AckOk, data);
    }
    case CmdSetTime:
        // The new time must be a little-endian 32-bit encoded value at the start of the data.
        if (r.data.size() < 4)
            return reply(AckError);
        m_setup.time = decodeTime(le32(r.data, 0));
        return reply(AckOk);
    case CmdGetVersion:
        if (m_setup.versionWithoutData)
            return reply(AckOk);
        return reply(AckOk, m_setup.firmware.toLatin1() + '\0');
    case CmdOptionsRead: {
        const QString name = QString::fromLatin1(r.data.left(r.data.indexOf('\0')));
        if (!m_options.contains(name))
            return reply(AckError);
        return reply(AckOk, (name + "=" + m_options[name]).toLatin1() + '\0');
    }
    case CmdOptionsWrite: {
        const QString text = QString::fromLatin1(r.data.left(r.data.indexOf('\0')));
        const int equals = int(text.indexOf('='));
        // Rejects text with no '=' and text with an empty name before the '='.
        if (equals <= 0)
            return reply(AckError);
        m_options[text.left(equals)] = text.mid(equals + 1);
        return reply(AckOk);
    }
    case CmdGetFreeSizes:
        // A clock just restarted, or busy, can count nothing while it holds records.
        return reply(AckOk, freeSizes(++m_freeSizesAsked == m_setup.zeroCountAt));
    case CmdPrepareBuffer: {
        // Byte 1 of the data must hold, as a 16-bit value, the attendance-read code. The data set
        // is kept in the connection's buffer for the reads that follow. Up to 1024 bytes with no
        // announcedSize, it goes back at once in one data packet; otherwise a 13-byte ACK_OK
        // carries byte 0, the size twice and then 0.
        if (r.data.size() < 3 || le16(r.data, 1) != CmdAttendanceRead || shownRecords().isEmpty())
            return reply(AckError);
        c->buffer = dataSet();
        if (c->buffer.size() <= 1024 && m_setup.announcedSize < 0)
            return reply(CmdData, c->buffer);
        const quint32 size =
            m_setup.announcedSize >= 0 ? quint32(m_setup.announcedSize) : quint32(c->buffer.size());
        QByteArray data(1, '\0');
        put32(data, size);
        put32(data, size);
        put32(data, 0);
        return reply(AckOk, data);
    }
    case CmdReadBuffer: {
        if (r.data.size() < 8)
            return reply(AckError);
        // Read as signed 32-bit values, so a value of 2^31 or more turns negative and is refused;
        // the range must also lie inside the buffer.
        const qint64 offset = qint32(le32(r.data, 0));
        const qint64 length = qint32(le32(r.data, 4));
        if (c->buffer.isEmpty() || offset < 0 || length <= 0 || offset + length > c->buffer.size())
            return reply(AckError);
        // In endless mode, any valid read starts the flood instead of sending the buffer's bytes.
        if (m_setup.endlessEmptyData)
            return floodWithEmptyData(c, r.replyId, quint32(length));
        return transfer(c->session, r.replyId, c->buffer.mid(offset, length));
    }
    case CmdAttendanceRead:
        if (shownRecords().isEmpty())
            return reply(AckError);
        return transfer(c->session, r.replyId, dataSet());
    case CmdFreeData:
        c->buffer.clear();
        return reply(AckOk);
    case CmdClearAttendance:
        // Counts clear requests. The clearFailsAt-th one fails and leaves the records; a
        // successful clear empties them unless clearKeepsRecords is set.
        if (++m_clearsAsked == m_setup.clearFailsAt)
            return reply(AckError);
        if (!m_setup.clearKeepsRecords)
            m_setup.records.clear();
        return reply(AckOk);
    case CmdClearAdmin:
        m_setup.admins = 0;
        return reply(AckOk);
    case CmdUnlock:
        return reply(r.data.size() >= 4 ? AckOk : AckError);
    case CmdRestart:
        m_restartPending = true;
        // Whether or not it is answered, the restart waits for this session's Exit (see handle).
        if (m_setup.restartUnanswered)
            return {};
        return reply(AckOk);
    default:
        return reply(AckUnknown);
    }
}

// Small answers come whole; larger ones announced, then in pieces of 1024 bytes (the session
// field counting them), then ACK_OK, paced like the device.
QList<QPair<int, QByteArray>> VfClock::transfer(quint16 session, quint16 replyId,
                                                const QByteArray& bytes) {
    if (bytes.size() <= 1024)
        return {{0, frame(CmdData, session, replyId, bytes)}};
    QList<QPair<int, QByteArray>> packets;
    QByteArray announce;
    put32(announce, quint32(bytes.size()));
    put32(announce, 1024);
    // The announcement goes with session 0 and carries the total size and the piece size.
    packets.append({0, frame(CmdPrepareData, 0, replyId, announce)});
    quint16 index = 0;
    // Each piece carries its index in the session field and waits paceMs before it. For 2500 bytes
    // this gives the announcement, pieces of 1024, 1024 and 452 with indexes 0 to 2, and the
    // ACK_OK: five packets in all.
    for (int at = 0; at < bytes.size(); at += 1024)
        packets.append({m_setup.paceMs, frame(CmdData, index++, replyId, bytes.mid(at, 1024))});
    // Drops the last data piece but still sends the closing ACK_OK.
    if (m_setup.dropLastData)
        packets.removeLast();
    packets.append({m_setup.paceMs, frame(AckOk, 0, replyId)});
    return packets;
}

// A broken clock: the read is announced, then empty data packets follow for as long as the
// connection lasts, while the clock still answers every other request.
QList<QPair<int, QByteArray>> VfClock::floodWithEmptyData(Connection* c, quint16 replyId,
                                                          quint32 length) {
    QByteArray announce;
    put32(announce, length);
    put32(announce, 1024);
    // Drops the writer of any earlier flood on this connection, so a second read does not add a
    // second writer.
    c->flood->disconnect();
    quint16 index = 0;
    connect(c->flood, &QTimer::timeout, this,
            [c, replyId, index]() mutable { c->socket->write(frame(CmdData, index++, replyId)); });
    // At least 1 ms apart, even when paceMs is 0. The flood stops on disconnect.
    c->flood->start(qMax(1, m_setup.paceMs));
    return {{0, frame(CmdPrepareData, 0, replyId, announce)}};
}

QList<Record> VfClock::shownRecords() const {
    // Connects are counted over the clock's life, never per connection. Before any connect, or
    // past the last listing, every record is shown. Listed indexes outside the records are
    // skipped. For example, with records A, B, C and listings [[2, 0]], the first session sees C
    // then A and the second sees all three.
    const qsizetype listing = m_sessionsOpened - 1;
    if (listing < 0 || listing >= m_setup.listings.size())
        return m_setup.records;
    QList<Record> shown;
    for (const int place : m_setup.listings[listing])
        if (place >= 0 && place < m_setup.records.size())
            shown << m_setup.records[place];
    return shown;
}

QByteArray VfClock::dataSet() const {
    QByteArray records;
    const QList<Record> shown = shownRecords();
    // dataSetRecords can carry fewer records than are shown, while the free-sizes count stays
    // separate.
    const qsizetype carried = m_setup.dataSetRecords < 0 ? shown.size() : m_setup.dataSetRecords;
    for (const Record& r : shown.first(qMin(carried, shown.size()))) {
        const quint32 time = encodeTime(r.time);
        // The 8-byte layout is user (2), verify (1), time (4), state (1). The 16-byte layout is
        // user (4), time (4), state, verify, two zeros and work code (4). The 40-byte layout is
        // userSn (2), id (24), verify, time (4), state and spare (8).
        if (m_setup.recordSize == 8) {
            put16(records, quint16(r.user.toUInt()));
            records.append(char(r.verify));
            put32(records, time);
            records.append(char(r.state));
        } else if (m_setup.recordSize == 16) {
            put32(records, r.user.toUInt());
            put32(records, time);
            records.append(char(r.state)).append(char(r.verify)).append(2, '\0');
            put32(records, r.workCode);
        } else {
            put16(records, r.userSn);
            // The user text is cut or NUL-padded to exactly 24 bytes.
            records.append(r.idBytes.isEmpty() ? r.user.toLatin1().leftJustified(24, '\0', true)
                                               : r.idBytes);
            records.append(char(r.verify));
            put32(records, time);
            records.append(char(r.state));
            records.append(r.spareBytes.isEmpty() ? QByteArray(8, '\0') : r.spareBytes);
        }
    }
    QByteArray set;
    // A 32-bit length of the record bytes comes first. Two 40-byte records give an 84-byte set
    // whose prefix holds 80.
    put32(set, quint32(records.size()));
    return set + records;
}

QByteArray VfClock::freeSizes(bool countsNoRecords) const {
    // An 80-byte block of little-endian 32-bit fields: users at 16, records at 32 and admins at
    // 48, with fixed values at 56, 60 and 64 and zeros elsewhere.
    QByteArray sizes(80, '\0');
    const auto at = [&sizes](int offset, quint32 value) {
        QByteArray bytes;
        put32(bytes, value);
        sizes.replace(offset, 4, bytes);
    };
    at(16, m_setup.users);
    at(32, countsNoRecords              ? 0
           : m_setup.countedRecords < 0 ? quint32(shownRecords().size())
                                        : quint32(m_setup.countedRecords));
    at(48, m_setup.admins);
    at(56, 3000);
    at(60, 10000);
    at(64, 100000);
    return sizes;
}

// With pieceSize above 0, each packet is cut into pieces. The first piece keeps the packet's delay
// and the rest wait 1 ms, so each goes out as its own write. A 24-byte packet with delay 20 and
// pieceSize 10 becomes pieces of 10, 10 and 4 with delays 20, 1 and 1. Draining starts here only
// when no pacer wait is pending; otherwise the pending timeout carries on.
void VfClock::queue(Connection* c, const QList<QPair<int, QByteArray>>& packets) {
    for (const auto& [delay, bytes] : packets) {
        if (m_setup.pieceSize <= 0) {
            c->outbox.append({delay, bytes});
            continue;
        }
        for (int at = 0; at < bytes.size(); at += m_setup.pieceSize)
            c->outbox.append({at == 0 ? delay : 1, bytes.mid(at, m_setup.pieceSize)});
    }
    if (!c->pacer->isActive())
        drain(c);
}

// A write may find the client gone and end the connection before it returns.
void VfClock::drain(Connection* c) {
    // Stops once the socket is no longer connected, leaving the rest to the disconnect cleanup.
    while (!c->outbox.isEmpty() && c->socket->state() == QAbstractSocket::ConnectedState) {
        int& delay = c->outbox.first().first;
        if (delay > 0) {
            const int wait = delay;
            // The delay is cleared before waiting, so when the pacer fires this packet is written
            // instead of waited on again.
            delay = 0;
            c->pacer->start(wait);
            return;
        }
        c->socket->write(c->outbox.takeFirst().second);
        c->socket->flush();
    }
}

void VfClock::restartNow() {
    m_restartPending = false;
    // Until this time, accept refuses new connections. A down time of 0 leaves no window at all.
    // Open connections are told to close, which runs their disconnect cleanup.
    m_downUntil = QDateTime::currentDateTime().addMSecs(m_setup.restartDownMs);
    for (Connection* c : m_connections)
        c->socket->disconnectFromHost();
}

} // namespace vfsim
