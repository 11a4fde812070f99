#include "cloud/cloud_sim.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "support/generous_wait.h"

namespace kl::test {

namespace {

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A CA of its own and a certificate it signed for 127.0.0.1, in a folder that lasts as long as
// the test binary: every simulator the binary starts serves with them.
class Certificates {
public:
    // When the temporary folder could not be made, make is never tried, m_made stays false and
    // m_failure stays empty.
    Certificates() { m_made = m_dir.isValid() && make(); }

    bool made() const { return m_made; }
    QString failure() const { return m_failure; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    bool make() {
        const QStringList ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                   "-nodes"};
        if (!writeFile(m_dir.filePath("server.ext"),
                       "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"))
            return false;
        return runOpenssl(QStringList{"req", "-x509"} + ecKey +
                          QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                      "/CN=Kestrelink test CA", "-addext",
                                      "basicConstraints=critical,CA:TRUE", "-addext",
                                      "keyUsage=critical,keyCertSign,cRLSign"}) &&
               runOpenssl(QStringList{"req"} + ecKey +
                          QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj",
                                      "/CN=127.0.0.1"}) &&
               runOpenssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                           "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile",
                           "server.ext"});
    }

    bool runOpenssl(const QStringList& arguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(m_dir.path());
        openssl.start(QStringLiteral("openssl"), arguments);
        // A run that times out, crashes or exits non-zero fails, with a reason naming the openssl
        // subcommand (the first argument) and its standard error.
        if (!openssl.waitForFinished(GenerousWaitMs) ||
            openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
            m_failure = QStringLiteral("openssl %1 failed: %2")
                            .arg(arguments.value(0),
                                 QString::fromLocal8Bit(openssl.readAllStandardError()));
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    bool m_made = false;
    QString m_failure;
};

// Built on the first call and kept until the binary ends, so every simulator shares one CA and its
// folder outlives them all.
const Certificates& certificates() {
    static const Certificates made;
    return made;
}

} // namespace

CloudSim::CloudSim() : m_simulator(QStringLiteral(KL_CLOUD_SIM_PATH)) {}

bool CloudSim::start(const QByteArray& scenarioJson) {
    const Certificates& made = certificates();
    if (!made.made() || !m_dir.isValid() ||
        !writeFile(m_dir.filePath("scenario.json"), scenarioJson)) {
        // An empty reason from the certificates, as when they were made or their folder failed,
        // gives the generic message.
        m_failure = made.failure().isEmpty()
                        ? QStringLiteral("cannot prepare the simulator's folder")
                        : made.failure();
        return false;
    }
    const QByteArray line = m_simulator.serve(
        {"--cert", made.filePath("server.pem"), "--key", made.filePath("server.key"), "--log",
         m_dir.filePath("requests.log"), "--scenario", m_dir.filePath("scenario.json")},
        m_failure);
    // toUShort gives 0 for a line that is no number from 1 to 65535, so the check below catches
    // it; a reason serve already set is kept.
    m_port = line.toUShort();
    if (m_port == 0) {
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("the cloud simulator gave no port: ") + line;
        return false;
    }
    // Set only once the simulator is up; m_caFile restores the variable when the object goes.
    qputenv("KESTRELINK_CA_FILE", made.filePath("ca.pem").toLocal8Bit());
    return true;
}

QString CloudSim::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QList<CloudSimRequest> CloudSim::requests() const {
    QList<CloudSimRequest> requests;
    QFile log(m_dir.filePath("requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return requests;
    // One JSON object per line; blank or unreadable lines give an empty object and are skipped.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.isEmpty())
            continue;
        CloudSimRequest request{entry["method"].toString(),
                                entry["requestLine"].toString(),
                                entry["path"].toString(),
                                entry["query"].toString(),
                                {},
                                entry["body"].toString(),
                                entry["param"].toString()};
        // Each header is a two-element array of name then value.
        for (const QJsonValue& header : entry["headers"].toArray())
            request.headers.append({header[0].toString(), header[1].toString()});
        requests.append(request);
    }
    return requests;
}

QList<CloudSimRequest> CloudSim::requestsTo(const QString& method, const QString& pathEnd) const {
    QList<CloudSimRequest> found;
    for (const CloudSimRequest& request : requests()) {
        // The method must match exactly, the path only at its end.
        if (request.method == method && request.path.endsWith(pathEnd))
            found << request;
    }
    return found;
}

QJsonObject CloudSim::state() const {
    QFile file(m_dir.filePath("requests.log.state"));
    // An empty object when the file is missing, and also when its text is no JSON object.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace kl::test
