#include "support/legacy_clock_sim.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include "platform/event_pump.h"
#include "support/child_process.h"

namespace kl::test {

namespace {

QByteArray latin1Member(const QJsonObject& object, const char* name) {
    return object.value(QLatin1String(name)).toString().toLatin1();
}

SimFrame frameFromLogLine(const QByteArray& line) {
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    SimFrame frame;
    frame.transport = object.value("transport").toString();
    frame.site = latin1Member(object, "site");
    frame.clock = latin1Member(object, "clock");
    frame.address = latin1Member(object, "address");
    frame.sequence = latin1Member(object, "sequence");
    frame.echo = latin1Member(object, "echo");
    frame.code = latin1Member(object, "code");
    frame.data = latin1Member(object, "data");
    frame.crc = latin1Member(object, "crc");
    frame.frame = latin1Member(object, "frame");
    frame.layoutValid = object.value("layoutValid").toBool();
    frame.crcValid = object.value("crcValid").toBool();
    return frame;
}

// True when the kernel's table of TCP connections holds one to `port` that the simulator has
// not yet read to its end: one still being set up, open, or closed by the peer while the
// simulator has not yet read the close (and so perhaps not the frames before it). A
// connection waiting to be accepted is listed in one of these states too.
bool connectionToBeReadTo(quint16 port) {
    enum TcpState { Established = 0x01, SynReceived = 0x03, CloseWait = 0x08 };
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        // The files of /proc have no size, so they are read whole rather than line by line.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Each line after the header: "sl local_address rem_address st ...", the local
        // address as hexadecimal "address:port".
        for (const QByteArray& line : file.readAll().split('\n').mid(1)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 4)
                continue;
            const QByteArray& local = fields[1];
            const int state = fields[3].toInt(nullptr, 16);
            if (local.mid(local.lastIndexOf(':') + 1).toUShort(nullptr, 16) == port &&
                (state == Established || state == SynReceived || state == CloseWait))
                return true;
        }
    }
    return false;
}

} // namespace

LegacyClockSim::~LegacyClockSim() {
    stop();
}

bool LegacyClockSim::start(const QByteArray& scenario, const SimLinks& links,
                           std::chrono::milliseconds timeout) {
    if (!m_dir.isValid()) {
        m_error = "no temporary folder for the simulator";
        return false;
    }
    QStringList arguments{"--log", m_dir.filePath("frames.log")};
    if (!scenario.isEmpty()) {
        QFile file(m_dir.filePath("scenario.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(scenario) != scenario.size()) {
            m_error = "cannot write the scenario: " + file.errorString();
            return false;
        }
        arguments << "--scenario" << file.fileName();
    }
    if (links.tcp)
        arguments << "--port" << QString::number(links.tcpPort);
    if (!links.ttyPath.isEmpty())
        arguments << "--tty" << links.ttyPath;
    if (links.fast)
        arguments << "--fast";

    m_process.setProgram(KL_LEGACY_CLOCK_SIM_PATH);
    m_process.setArguments(arguments);
    m_process.start();
    if (!m_process.waitForStarted(static_cast<int>(timeout.count()))) {
        m_error = "the simulator did not start: " + m_process.errorString();
        return false;
    }
    return readUntilReady(timeout);
}

// The simulator prints "PORT <n>" (when listening) and "TTY <path>" (when its tty is open),
// then "READY".
bool LegacyClockSim::readUntilReady(std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    m_process.setReadChannel(QProcess::StandardOutput);
    while (true) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT "))
                m_port = static_cast<quint16>(line.mid(5).toUInt());
            else if (line == "READY")
                return true;
        }
        if (deadline.hasExpired() || m_process.state() != QProcess::Running ||
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    }
    m_error = "the simulator did not get ready: " +
              QString::fromLocal8Bit(m_process.readAllStandardError());
    stop();
    return false;
}

void LegacyClockSim::stop() {
    stopChildProcess(m_process);
}

QStringList LegacyClockSim::frameTexts() const {
    QStringList texts;
    for (const SimFrame& frame : frames())
        texts << QString::fromLatin1(frame.site + '.' + frame.clock + ' ' + frame.code + ' ' +
                                     frame.data);
    return texts;
}

QList<SimFrame> LegacyClockSim::frames() const {
    QList<SimFrame> frames;
    QFile log(m_dir.filePath("frames.log"));
    if (!log.open(QIODevice::ReadOnly))
        return frames;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        // A line still being written has no line end yet.
        if (line.endsWith('\n'))
            frames.append(frameFromLogLine(line));
    }
    return frames;
}

bool LegacyClockSim::waitForFrames(qsizetype count, std::chrono::milliseconds timeout) const {
    return kl::platform::waitFor([&] { return frames().size() >= count; }, timeout);
}

bool LegacyClockSim::waitForEndedConnections(std::chrono::milliseconds timeout) const {
    return kl::platform::waitFor([this] { return !connectionToBeReadTo(m_port); }, timeout);
}

QByteArray downloadScenario(int count, int perBlock) {
    QByteArray clockings;
    clockings.reserve(count * 50);
    // A clocking a second, day after day: no two lines are the same, as a clock's are not, so
    // that the program saves every one rather than holding repeats back.
    const QDate firstDay(2024, 9, 20);
    for (int i = 0; i < count; ++i) {
        const QTime time = QTime(0, 0).addSecs(i % 86'400);
        clockings +=
            QStringLiteral("%1\"0001.0002,%2,%3,%4,%5,,,,,,\"")
                .arg(i == 0 ? "" : ",", i % 2 ? "O" : "I")
                .arg(1000 + i % 500)
                .arg(firstDay.addDays(i / 86'400).toString("dd/MM/yyyy"), time.toString("HH:mm:ss"))
                .toLatin1();
    }
    return R"({"clockingsPerBlock": )" + QByteArray::number(perBlock) + R"(, "clockings": [)" +
           clockings + "]}";
}

} // namespace kl::test
