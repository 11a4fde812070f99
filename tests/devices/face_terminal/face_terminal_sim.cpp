/*
 * Runs the face-terminal simulator for one test. It writes a scenario to a JSON file in a
 * temporary folder and reads back what the simulator writes beside it. start writes the scenario
 * and hands the simulator the paths of its scenario, journal and, optionally, state files through
 * ServingSimulator::serve. It then parses the line that comes back to learn the address and clock
 * port. journal and records reread their files on every call, so each shows what the simulator has
 * written up to that moment, and both are empty while the file does not exist.
 */
#include "devices/face_terminal/face_terminal_sim.h"

#include <QFile>
#include <QJsonDocument>

namespace kl::test {

FaceTerminalSim::FaceTerminalSim() : m_simulator(QStringLiteral(KL_FACE_TERMINAL_SIM_PATH)) {}

// The scenario must be on disk before serve is called, because the simulator is given only its
// path.
bool FaceTerminalSim::start(const QJsonObject& scenario, quint16 clockPort, bool keepRecords) {
    const QString scenarioPath = m_dir.filePath(QStringLiteral("scenario.json"));
    QFile file(scenarioPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(scenario).toJson()) < 0) {
        m_failure = QStringLiteral("cannot write the scenario");
        return false;
    }
    // Closing flushes the buffered JSON, so the simulator reads the whole scenario rather than
    // part of it.
    file.close();
    QStringList arguments{
        QStringLiteral("--scenario"),   scenarioPath,
        QStringLiteral("--journal"),    m_dir.filePath(QStringLiteral("journal.jsonl")),
        QStringLiteral("--clock-port"), QString::number(clockPort)};
    // Without --state the simulator is given no state file, so records() finds none and returns an
    // empty array.
    if (keepRecords)
        arguments << QStringLiteral("--state") << m_dir.filePath(QStringLiteral("state.json"));
    const QByteArray line = m_simulator.serve(arguments, m_failure);
    const QStringList fields = QString::fromLatin1(line).split(u' ');
    if (fields.size() == 3 && fields[1] == QStringLiteral("8090")) {
        m_address = fields[0];
        m_clockPort = fields[2].toUShort();
        return true;
    }
    // serve may already have filled m_failure; the line itself is only given as the reason when it
    // did not.
    if (m_failure.isEmpty())
        m_failure = QStringLiteral("the face terminal simulator did not start: ") + line;
    return false;
}

// Each line of journal.jsonl is one JSON object, and its headers are an array of [name, value]
// pairs kept in order. A line that does not parse gives an empty object, so its request appears
// with default fields rather than being dropped.
QList<FaceRequest> FaceTerminalSim::journal() const {
    QFile file(m_dir.filePath(QStringLiteral("journal.jsonl")));
    QList<FaceRequest> requests;
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    while (!file.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        FaceRequest request{quint16(entry["port"].toInt()),    entry["method"].toString(),
                            entry["path"].toString(),          {},
                            entry["body"].toString().toUtf8(), entry["nested"].toObject()};
        for (const QJsonValue header : entry["headers"].toArray())
            request.headers.append(
                {header.toArray()[0].toString(), header.toArray()[1].toString()});
        requests.append(request);
    }
    return requests;
}

// The state file holds a JSON array. An absent file, as after a start without keepRecords, or
// content that is not an array, yields an empty array.
QJsonArray FaceTerminalSim::records() const {
    QFile file(m_dir.filePath(QStringLiteral("state.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

} // namespace kl::test
