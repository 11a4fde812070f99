#pragma once

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "wire.h"

namespace vfsim {

struct Record {
    QString user;
    quint16 userSn = 0;
    quint8 verify = 0;
    quint8 state = 0;
    QDateTime time;
    quint32 workCode = 0;
    // 40-byte layout only: the user ID field's 24 bytes and the 8 unused bytes at its end as
    // stored, padding included; empty: the user ID padded with NULs, and NULs.
    QByteArray idBytes;
    QByteArray spareBytes;
};

// One clock of the scenario, with its knobs; see README.md.
struct ClockSetup {
    QString address;
    quint16 port = 4370;
    quint16 session = 0; // 0: the clock picks its own
    QDateTime time;
    QString model;
    QString firmware;
    bool versionWithoutData = false; // GET_VERSION is answered ACK_OK with no data
    int recordSize = 40;
    QList<Record> records;
    quint32 users = 0;
    quint32 admins = 0;
    quint32 commKey = 0;
    bool refuseConnect = false;
    QSet<int> noReply;
    QSet<int> ackError;
    QMap<int, int> lostReplies;  // command -> how many of its replies are lost after running
    QMap<int, int> replyDelayMs; // command -> how long its answer waits before it leaves
    int pieceSize = 0;
    bool restartUnanswered = false;
    int restartDownMs = 0;
    int paceMs = 20;
    bool dropLastData = false;
    qint64 announcedSize = -1; // the size the buffer answer announces instead of the real one
    int dataSetRecords = -1;   // how many of its records the data set carries; -1: all
    bool endlessEmptyData = false;
    int countedRecords = -1;        // the record count GET_FREE_SIZES gives; -1: the real one
    bool clearKeepsRecords = false; // CLEAR_ATTLOG is answered ACK_OK and clears nothing
    int zeroCountAt = 0;            // the n-th GET_FREE_SIZES (1 first) counts no records; 0: none
    int clearFailsAt = 0;           // the n-th CLEAR_ATTLOG is answered ACK_ERROR; 0: none
    // The n-th session (1 first) shows only the records at these places of `records`; later
    // sessions show all.
    QList<QList<int>> listings;
};

bool readClockSetup(const QJsonObject& object, ClockSetup& setup, QString& failure);

class Log;

// A clock answering on its own address and port.
class VfClock final : public QObject {
public:
    VfClock(int index, ClockSetup setup, Log& log);
    bool listen(QString& failure);
    quint16 port() const { return m_server.serverPort(); }

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray input;
        QList<QPair<int, QByteArray>> outbox; // delay before it in ms, bytes
        QTimer* pacer = nullptr;
        quint16 session = 0;
        bool open = false;
        bool authenticated = false;
        bool hasPrevious = false;
        quint16 previousReplyId = 0;
        QByteArray previousReply;
        QByteArray buffer;
        QTimer* flood = nullptr; // sends empty data packets until the connection ends
    };

    void accept();
    void receive(Connection* connection);
    void handle(Connection* connection, const Request& request);
    // The packets answering `request`, each with the delay before it.
    QList<QPair<int, QByteArray>> answer(Connection* connection, const Request& request);
    QList<QPair<int, QByteArray>> transfer(quint16 session, quint16 replyId,
                                           const QByteArray& bytes);
    // The records the session in hand shows (ClockSetup::listings).
    QList<Record> shownRecords() const;
    QByteArray dataSet() const;
    // The answer to GET_FREE_SIZES; with `countsNoRecords`, one that counts no records.
    QByteArray freeSizes(bool countsNoRecords) const;
    void queue(Connection* connection, const QList<QPair<int, QByteArray>>& packets);
    void drain(Connection* connection);
    QList<QPair<int, QByteArray>> floodWithEmptyData(Connection* connection, quint16 replyId,
                                                     quint32 length);
    void restartNow();

    int m_index;
    ClockSetup m_setup;
    Log& m_log;
    QTcpServer m_server;
    QList<Connection*> m_connections;
    QSet<quint16> m_sessions;
    QMap<QString, QString> m_options;
    bool m_enabled = true;
    int m_freeSizesAsked = 0;
    int m_clearsAsked = 0;
    int m_sessionsOpened = 0;
    bool m_restartPending = false;
    QDateTime m_downUntil;
    quint16 m_nextSession = 0x45CF;
};

// The JSON line log of every packet received.
class Log {
public:
    bool open(const QString& path);
    void write(const QJsonObject& line);

private:
    QFile m_file;
};

} // namespace vfsim
