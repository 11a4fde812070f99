/*
 * Sets up the event-loop transports: a TCP server on loopback that wraps each accepted socket in a
 * ClockLink, and a serial port set to 9600 8N1 that gets one ClockLink once it is open. Each link
 * is parented to its device, so a TCP link is deleted along with its socket when the socket's
 * disconnected signal schedules deleteLater. The callback given to each TCP link chooses between
 * an orderly close and an abortive one.
 */
#include "endpoints.h"

#include <cstdio>

#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpSocket>

#include "clock_link.h"

namespace kl::sims::legacy_clock {

void resetOnClose(int descriptor) {
    // l_onoff 1 with l_linger 0 makes the coming close discard unsent data and send RST instead of
    // FIN.
    const linger abortive{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

TcpEndpoint::TcpEndpoint(SimulatedClock& clock, FrameLog& log) : m_clock(clock), m_log(log) {
    connect(&m_server, &QTcpServer::newConnection, this, &TcpEndpoint::acceptPending);
}

bool TcpEndpoint::listen(quint16 port, QString& error) {
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    error = "cannot listen on 127.0.0.1:" + QString::number(port) + ": " + m_server.errorString();
    return false;
}

void TcpEndpoint::acceptPending() {
    // One newConnection signal can stand for several queued connections, so this loops until
    // nextPendingConnection returns null.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Pieces of a split reply must leave as separate segments, not wait to be merged.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        new ClockLink(*socket, "tcp", m_clock, m_log, [socket](bool reset) {
            if (!reset) {
                socket->disconnectFromHost();
                return;
            }
            // SO_LINGER must be set before abort(), because abort() closes the descriptor.
            resetOnClose(int(socket->socketDescriptor()));
            socket->abort();
        });
    }
}

TtyEndpoint::TtyEndpoint(SimulatedClock& clock, FrameLog& log) : m_clock(clock), m_log(log) {
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Only a ResourceError closes the port; every other error kind is ignored here.
        if (e != QSerialPort::ResourceError)
            return;
        std::fprintf(stderr, "tty %s: %s\n", qPrintable(m_port.portName()),
                     qPrintable(m_port.errorString()));
        m_port.close();
    });
}

bool TtyEndpoint::open(const QString& path, QString& error) {
    m_port.setPortName(path);
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        error = "cannot open the tty " + path + ": " + m_port.errorString();
        return false;
    }
    // The tty's close callback does nothing, so Close and Reset plans leave the port open.
    new ClockLink(m_port, "tty", m_clock, m_log, [](bool) {});
    return true;
}

} // namespace kl::sims::legacy_clock
