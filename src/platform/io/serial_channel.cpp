#include "platform/io/serial_channel.h"

#include "platform/event_pump.h"

namespace kl::platform::io {

QString SerialDevicePaths::pathFor(qint16 commPort) const {
    const auto chosen = Overrides.constFind(commPort);
    if (chosen != Overrides.constEnd())
        return *chosen;
    return QStringLiteral("/dev/ttyS") + QString::number(commPort - 1);
}

SerialChannel::SerialChannel() {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialChannel::received);
}

bool SerialChannel::open(const QString& devicePath, QString& failure) {
    m_port.setPortName(devicePath);
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadWrite))
        return true;
    failure = devicePath + QStringLiteral(": ") + m_port.errorString();
    return false;
}

bool SerialChannel::send(QByteArrayView bytes, std::chrono::milliseconds wait) {
    if (m_port.write(bytes.data(), bytes.size()) != bytes.size())
        return false;
    return platform::waitFor([&] { return m_port.bytesToWrite() == 0 || !m_port.isOpen(); },
                             wait) &&
           m_port.isOpen() && m_port.bytesToWrite() == 0;
}

void SerialChannel::close() {
    if (m_port.isOpen())
        m_port.close();
}

} // namespace kl::platform::io
