#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kl::test {

// A scripted mail server inside the test process, on 127.0.0.1: it answers each command as
// told and records every line it receives, data lines included. It can only answer while the
// client lets events run. By default it greets, answers HELO with a reply of two lines, takes
// every MAIL and RCPT, asks for the data and queues the mail.
class SmtpRecorder : public QObject {
public:
    // Said instead of a reply: the server drops the connection.
    static inline const QByteArray Close = "<close>";

    SmtpRecorder() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, &SmtpRecorder::accept);
    }

    quint16 port() const { return m_server.serverPort(); }

    // The reply to the commands starting with `command` ("RCPT TO:<b@x>", "DATA", "." for the
    // end of the data, "" for the greeting): the bytes as they go out, an empty text to fall
    // silent, or Close.
    void answer(const QByteArray& command, const QByteArray& reply) { m_script[command] = reply; }
    // Every reply goes out in two parts, the second 5 ms after the first.
    bool splitReplies = false;

    // Every line received, without its line end, over all connections in order.
    QList<QByteArray> lines;
    int connections = 0;
    int mostAtOnce = 0;

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++connections;
            ++m_open;
            mostAtOnce = std::max(mostAtOnce, m_open);
            m_inData[socket] = false;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --m_open;
                socket->deleteLater();
            });
            reply(socket, "", "220 recorder ready\r\n");
        }
    }

    void read(QTcpSocket* socket) {
        m_buffers[socket] += socket->readAll();
        QByteArray& buffer = m_buffers[socket];
        for (qsizetype end = buffer.indexOf("\r\n"); end >= 0; end = buffer.indexOf("\r\n")) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 2);
            lines << line;
            take(socket, line);
        }
    }

    void take(QTcpSocket* socket, const QByteArray& line) {
        if (m_inData[socket]) {
            if (line == ".") {
                m_inData[socket] = false;
                reply(socket, ".", "250 2.0.0 queued\r\n");
            }
            return;
        }
        if (line.startsWith("HELO"))
            reply(socket, line, "250-recorder greets you\r\n250 HELP\r\n");
        else if (line == "DATA")
            m_inData[socket] = reply(socket, line, "354 end data with <CR><LF>.<CR><LF>\r\n");
        else if (line == "QUIT")
            reply(socket, line, "221 bye\r\n"), socket->disconnectFromHost();
        else
            reply(socket, line, "250 OK\r\n");
    }

    // Sends the scripted reply to `line`, or `standard`; true when that was a 354.
    bool reply(QTcpSocket* socket, const QByteArray& line, const QByteArray& standard) {
        QByteArray bytes = standard;
        for (auto it = m_script.cbegin(); it != m_script.cend(); ++it) {
            if ((it.key().isEmpty() && line.isEmpty()) ||
                (!it.key().isEmpty() && line.startsWith(it.key())))
                bytes = it.value();
        }
        if (bytes == Close) {
            socket->disconnectFromHost();
            return false;
        }
        if (!splitReplies || bytes.size() < 2) {
            socket->write(bytes);
        } else {
            socket->write(bytes.left(bytes.size() / 2));
            socket->flush();
            const QByteArray rest = bytes.mid(bytes.size() / 2);
            QTimer::singleShot(5, socket, [socket, rest] { socket->write(rest); });
        }
        return bytes.startsWith("354");
    }

    QTcpServer m_server;
    QMap<QByteArray, QByteArray> m_script;
    QMap<QTcpSocket*, QByteArray> m_buffers;
    QMap<QTcpSocket*, bool> m_inData;
    int m_open = 0;
};

} // namespace kl::test
