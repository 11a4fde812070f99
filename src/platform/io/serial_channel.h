#pragma once

#include <QMap>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include "platform/io/link_channel.h"

namespace kl::platform::io {

// Where a clock's serial port number leads on this machine: port n is /dev/ttyS<n-1>, unless
// the installation names another device for it (a USB adapter, or one end of a
// pseudo-terminal pair standing in for a cable).
struct SerialDevicePaths {
    QMap<qint16, QString> Overrides;

    QString pathFor(qint16 commPort) const;
};

// The one serial port that every serial clock shares, opened again for every request at
// 9,600 baud, no parity, 8 data bits and 1 stop bit.
class SerialChannel final : public QObject, public LinkChannel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialChannel)

public:
    SerialChannel();

    // False, with the reason in `failure`, when the device cannot be opened.
    bool open(const QString& devicePath, QString& failure);

    bool isOpen() const override { return m_port.isOpen(); }
    bool send(QByteArrayView bytes, std::chrono::milliseconds wait) override;
    QByteArray readAvailable() override { return m_port.readAll(); }
    void close() override;

signals:
    // Characters have arrived; readAvailable() hands them over.
    void received();

private:
    QSerialPort m_port;
};

} // namespace kl::platform::io
