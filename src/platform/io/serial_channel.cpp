#include "platform/io/serial_channel.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

#include "platform/event_pump.h"
#include "platform/io/serial_port_holders.h"

namespace kl::platform::io {

namespace {

// At most this much is taken from the device at one call.
constexpr qsizetype ReadLimit = 64 * 1024;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Raw 8-bit characters at 9,600 baud, no parity, one stop bit, no flow control. The descriptor
// does not block: a read with nothing to take fails with EAGAIN, and one of a device that hung
// up with an error, so the two are told apart (which a minimum of 0 characters would not).
bool setLine(int descriptor) {
    termios line{};
    if (::tcgetattr(descriptor, &line) != 0)
        return false;
    ::cfmakeraw(&line);
    line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    line.c_iflag &= ~(IXON | IXOFF | IXANY);
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    return ::cfsetispeed(&line, B9600) == 0 && ::cfsetospeed(&line, B9600) == 0 &&
           ::tcsetattr(descriptor, TCSANOW, &line) == 0;
}

QString heldText(const QString& devicePath, const QString& holder) {
    QString text =
        QStringLiteral("the serial port %1 is in use by another program").arg(devicePath);
    if (!holder.isEmpty())
        text += QStringLiteral(": ") + holder;
    return text;
}

// Why the device could not be opened, in the words of its kind: a port that is not there, a
// folder, a port another program holds alone.
QString openFailure(const QString& devicePath, int error, const LockFileReading& locks) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("the serial port %1 does not exist").arg(devicePath);
    case EISDIR:
        return QStringLiteral("%1 is a folder and not a serial port").arg(devicePath);
    case EBUSY:
        return heldText(devicePath, locks.holder);
    default:
        return QStringLiteral("the serial port %1 cannot be opened: %2")
            .arg(devicePath, systemError(error));
    }
}

QString notATerminal(int descriptor, const QString& devicePath) {
    const int error = errno;
    struct stat kind {};
    if (::fstat(descriptor, &kind) == 0 && S_ISREG(kind.st_mode))
        return QStringLiteral("%1 is a plain file and not a serial port").arg(devicePath);
    return QStringLiteral("%1 is no serial port: %2").arg(devicePath, systemError(error));
}

// Why the open device cannot be this program's alone, set up as the clocks' line: it is no
// terminal, another program's lock file or lock holds it, or its line cannot be set. Empty
// once it is held: locked, and in the terminal's exclusive mode, which refuses every other
// open of it but root's.
QString whyNotHeld(int descriptor, const QString& devicePath, const LockFileReading& locks) {
    if (::isatty(descriptor) == 0)
        return notATerminal(descriptor, devicePath);
    if (!locks.holder.isEmpty())
        return heldText(devicePath, locks.holder);
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return heldText(devicePath, flockHolder(descriptor));
        return QStringLiteral("the serial port %1 cannot be locked: %2")
            .arg(devicePath, systemError(errno));
    }
    if (::ioctl(descriptor, TIOCEXCL) != 0)
        return QStringLiteral("the serial port %1 cannot be held alone: %2")
            .arg(devicePath, systemError(errno));
    if (!setLine(descriptor)) {
        const QString reason =
            QStringLiteral("%1 is no serial port: %2").arg(devicePath, systemError(errno));
        ::ioctl(descriptor, TIOCNXCL);
        return reason;
    }
    return {};
}

} // namespace

QString SerialDevicePaths::pathFor(qint16 commPort) const {
    const auto chosen = Overrides.constFind(commPort);
    if (chosen != Overrides.constEnd())
        return *chosen;
    return QStringLiteral("/dev/ttyS") + QString::number(commPort - 1);
}

SerialChannel::SerialChannel() = default;

SerialChannel::~SerialChannel() {
    close();
}

bool SerialChannel::open(const QString& devicePath, QString& failure, const QString& lockFolder) {
    close();
    const int descriptor = ::open(QFile::encodeName(devicePath).constData(),
                                  O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    const LockFileReading locks = readLockFiles(devicePath, lockFolder);
    m_passedOverLockFiles = locks.passedOver;
    if (descriptor < 0) {
        failure = openFailure(devicePath, openError, locks);
        return false;
    }
    const QString reason = whyNotHeld(descriptor, devicePath, locks);
    if (!reason.isEmpty()) {
        ::close(descriptor);
        failure = reason;
        return false;
    }
    m_descriptor = descriptor;
    m_notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SerialChannel::received);
    return true;
}

bool SerialChannel::send(QByteArrayView bytes, std::chrono::milliseconds wait) {
    if (!isOpen())
        return false;
    qsizetype written = 0;
    bool broken = false;
    // Hands the device what it takes now; true once everything has left, or the device failed.
    const auto sent = [&] {
        while (!broken && written < bytes.size()) {
            const ssize_t taken =
                ::write(m_descriptor, bytes.data() + written, size_t(bytes.size() - written));
            if (taken > 0)
                written += taken;
            else if (taken == 0 || errno == EAGAIN)
                return false;
            else if (errno != EINTR)
                broken = true;
        }
        return broken || outputDrained();
    };
    return platform::waitFor(sent, wait) && !broken;
}

// A device that cannot say what it still holds to send counts as drained once it took it.
bool SerialChannel::outputDrained() const {
    int waiting = 0;
    return ::ioctl(m_descriptor, TIOCOUTQ, &waiting) != 0 || waiting == 0;
}

QByteArray SerialChannel::readAvailable() {
    QByteArray arrived;
    char buffer[4096];
    while (isOpen() && arrived.size() < ReadLimit) {
        const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
        if (got > 0) {
            arrived.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing more for now; a device that hung up (the other end of a pseudo-terminal
        // closed) would report itself readable without end, so it is no longer watched.
        if (got == 0 || errno != EAGAIN)
            m_notifier->setEnabled(false);
        break;
    }
    return arrived;
}

void SerialChannel::close() {
    if (!isOpen())
        return;
    m_notifier.reset();
    // The exclusive mode would outlive this descriptor while another still has the port open.
    ::ioctl(m_descriptor, TIOCNXCL);
    ::close(std::exchange(m_descriptor, -1));
}

} // namespace kl::platform::io
