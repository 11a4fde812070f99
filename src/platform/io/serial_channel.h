#pragma once

#include <memory>

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/io/link_channel.h"
#include "platform/io/serial_port_holders.h"

class QSocketNotifier;

namespace kl::platform::io {

// Where a clock's serial port number leads on this machine: port n is /dev/ttyS<n-1>, unless
// the installation names another device for it (a USB adapter, or one end of a
// pseudo-terminal pair standing in for a cable); and the folder where other programs leave
// their lock files for the ports they use.
struct SerialDevicePaths {
    QMap<qint16, QString> Overrides;
    QString LockFolder = DefaultSerialLockFolder;

    QString pathFor(qint16 commPort) const;
};

// The one serial port that every serial clock shares, opened again for every request at
// 9,600 baud, no parity, 8 data bits and 1 stop bit, with no flow control.
//
// While it is open the port is held for this program alone: by an exclusive lock on the open
// device (flock), which refuses another program that takes it the same way (another copy of
// this one), and by the terminal's exclusive mode (TIOCEXCL), which refuses every other open of
// it but root's. A port that another living program holds by a lock file in the lock folder is
// left alone. The lock goes with the descriptor, so the kernel lets go of the port however the
// program ends, a kill included: no lock file of ours is ever written that could outlive it.
class SerialChannel final : public QObject, public LinkChannel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialChannel)

public:
    SerialChannel();
    ~SerialChannel() override;

    // False, with the reason in `failure` (naming the device and, where it can be known, the
    // program that holds it), when the device cannot be opened, is no terminal, or is held by
    // another program, by a lock file in `lockFolder` among others.
    bool open(const QString& devicePath, QString& failure,
              const QString& lockFolder = DefaultSerialLockFolder);

    // The lock files the last open passed over, one text each naming the file and why.
    const QStringList& passedOverLockFiles() const { return m_passedOverLockFiles; }

    bool isOpen() const override { return m_descriptor >= 0; }
    bool send(QByteArrayView bytes, std::chrono::milliseconds wait) override;
    QByteArray readAvailable() override;
    void close() override;

signals:
    // Characters have arrived; readAvailable() hands them over.
    void received();

private:
    bool outputDrained() const;

    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QStringList m_passedOverLockFiles;
};

} // namespace kl::platform::io
