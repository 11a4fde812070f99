/*
 * Runs the clock simulator as a child process for one test and reads back what it logged. start
 * gives it the address, the port and a packet log path in the object's temporary folder, plus a
 * scenario file when one is given. It then reads the simulator's standard output until READY,
 * taking the port from the first PORT line. packets and codes parse that log as one JSON object
 * per line, so they can be called while the simulator runs or after stop.
 */
#include "vf_series_sim.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

#include "support/child_process.h"

namespace kl::test {

QString freshLoopbackAddress() {
    // Counts calls in this process; only its low four bits reach the address, so the seventeenth
    // call repeats the first one's address.
    static int made = 0;
    // The process id tells this test process from the others that run beside it.
    const quint32 id = (quint32(::getpid()) << 4 | quint32(made++ & 15)) & 0xFFFFFF;
    // The first and last octets use 1 + n % 254, keeping them in 1..254. With process id 1000 on
    // the first call, id is 16000 (0x3E80), which gives 127.1.62.129.
    return QString("127.%1.%2.%3")
        .arg(1 + (id >> 16) % 254)
        .arg((id >> 8) & 0xFF)
        .arg(1 + (id & 0xFF) % 254);
}

VfSeriesSim::~VfSeriesSim() {
    stop();
}

bool VfSeriesSim::start(const QByteArray& scenario, const QString& address, quint16 port) {
    m_address = address;
    QStringList arguments{"--log",  m_dir.filePath("packets.log"), "--address", address,
                          "--port", QString::number(port)};
    if (!scenario.isEmpty()) {
        QFile file(m_dir.filePath("scenario.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(scenario) != scenario.size()) {
            m_error = "cannot write the scenario";
            return false;
        }
        arguments << "--scenario" << file.fileName();
    }
    m_process.start(KL_VF_SERIES_SIM_PATH, arguments);
    const QDeadlineTimer deadline(GenerousWait);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            // Only the first PORT line counts, and the port is taken from it even when a fixed
            // port was asked for.
            if (line.startsWith("PORT ") && m_port == 0)
                m_port = quint16(line.mid(5).toUInt());
            if (line == "READY")
                return true;
        }
        // A simulator that exits before READY ends the wait at once, and its standard error
        // becomes the message.
        if (m_process.state() == QProcess::NotRunning)
            break;
        // Waits at least 1 ms, since the remaining time reaches 0 near the deadline.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    m_error = "the simulator did not get ready: " +
              QString::fromLocal8Bit(m_process.readAllStandardError());
    return false;
}

void VfSeriesSim::stop() {
    stopChildProcess(m_process);
}

QList<QJsonObject> VfSeriesSim::packets() const {
    QFile file(m_dir.filePath("packets.log"));
    QList<QJsonObject> packets;
    if (!file.open(QIODevice::ReadOnly))
        return packets;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            packets << QJsonDocument::fromJson(line).object();
    return packets;
}

QList<int> VfSeriesSim::codes() const {
    QList<int> codes;
    for (const QJsonObject& packet : packets())
        codes << packet["code"].toInt();
    return codes;
}

} // namespace kl::test
