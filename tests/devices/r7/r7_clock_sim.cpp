/*
 * Runs the R7 clock simulator for one test. It writes a scenario file in a temporary folder,
 * learns the port from the line serve returns, and rereads a journal of the requests on demand. It
 * also supplies the clock record the R7 tests use, plus a starter that fills in the login that
 * record carries unless the scenario sets its own.
 */
#include "devices/r7/r7_clock_sim.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace kl::test {

R7ClockSim::R7ClockSim() : m_simulator(QStringLiteral(KL_R7_CLOCK_SIM_PATH)) {}

bool R7ClockSim::start(const QJsonObject& scenario) {
    const QString scenarioPath = m_dir.filePath(QStringLiteral("scenario.json"));
    QFile file(scenarioPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(scenario).toJson()) < 0) {
        m_failure = QStringLiteral("cannot write the scenario");
        return false;
    }
    file.close();
    // Unlike the face terminal, no state file or clock port is passed; the line that comes back is
    // the port alone.
    const QByteArray line =
        m_simulator.serve({QStringLiteral("--scenario"), scenarioPath, QStringLiteral("--journal"),
                           m_dir.filePath(QStringLiteral("journal.jsonl"))},
                          m_failure);
    // toUShort gives 0 for any line that is not a number from 0 to 65535, for example "70000".
    // Port 0 therefore means a failed start, and a reason already set by serve is kept.
    m_port = line.toUShort();
    if (m_port == 0 && m_failure.isEmpty())
        m_failure = QStringLiteral("the R7 clock simulator gave no port: ") + line;
    return m_port != 0;
}

QList<R7Request> R7ClockSim::journal() const {
    QFile file(m_dir.filePath(QStringLiteral("journal.jsonl")));
    QList<R7Request> requests;
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    while (!file.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        // Besides the body text, each entry carries the body's length and its SHA-256 digest text,
        // kept as Latin-1 bytes. Headers are [name, value] arrays, as in the face terminal's
        // journal.
        R7Request request{entry["method"].toString(),
                          entry["path"].toString(),
                          {},
                          entry["body"].toString().toUtf8(),
                          entry["bodyLength"].toInteger(),
                          entry["bodySha256"].toString().toLatin1()};
        for (const QJsonValue header : entry["headers"].toArray())
            request.headers.append(
                {header.toArray()[0].toString(), header.toArray()[1].toString()});
        requests.append(request);
    }
    return requests;
}

// Carries the login startWithTestLogin gives the simulator, user "admin" and password "1234", on
// the loopback address. RemotePort is left for the caller to set.
model::ClockRecord r7TestClock() {
    model::ClockRecord clock;
    clock.Enabled = true;
    clock.SiteNumber = "1";
    clock.ClockNumber = "2";
    clock.ClockName = "Front Door";
    clock.IPAddress = "127.0.0.1";
    clock.UserName = "admin";
    clock.Password = "1234";
    clock.TimeoutSeconds = 3;
    clock.DeviceFamily = model::DeviceFamily::R7;
    return clock;
}

// User and password are filled in only when the scenario lacks them. A scenario with
// {"password":"other"} keeps its own, which is how the refusal test makes the clock reject the
// login.
bool startWithTestLogin(R7ClockSim& sim, QJsonObject scenario) {
    if (!scenario.contains("user"))
        scenario["user"] = "admin";
    if (!scenario.contains("password"))
        scenario["password"] = "1234";
    return sim.start(scenario);
}

} // namespace kl::test
