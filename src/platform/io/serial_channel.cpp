#include "platform/io/serial_channel.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

#include "platform/event_pump.h"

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

bool SerialChannel::open(const QString& devicePath, QString& failure) {
    close();
    const int descriptor = ::open(QFile::encodeName(devicePath).constData(),
                                  O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        failure = devicePath + QStringLiteral(": ") + systemError(errno);
        return false;
    }
    QString reason;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        reason =
            errno == EWOULDBLOCK ? QStringLiteral("in use by another program") : systemError(errno);
    else if (!setLine(descriptor))
        reason = QStringLiteral("no serial port: ") + systemError(errno);
    if (!reason.isEmpty()) {
        ::close(descriptor);
        failure = devicePath + QStringLiteral(": ") + reason;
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
    ::close(std::exchange(m_descriptor, -1));
}

} // namespace kl::platform::io
