#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include "support/scoped_environment.h"
#include "support/serving_simulator.h"

namespace kl::test {

// One request as the cloud simulator logged it.
struct CloudSimRequest {
    QString method;
    QString requestLine; // "GET /APIv2/rest/Account/GetStatus?API_key=K HTTP/1.1"
    QString path;
    QString query; // raw, as sent
    QList<QPair<QString, QString>> headers;
    QString body;
    QString param; // the query parameter Param, decoded
};

// The cloud simulator (tests/sims/cloud) for one test: HTTPS on 127.0.0.1 with a server
// certificate that a throw-away CA, made by openssl once for the test binary, signed. While
// it runs, KESTRELINK_CA_FILE names that CA, so the program trusts the binary's simulators and
// no other server; the variable is restored when the object goes. Stopped with the object: its
// port then refuses.
class CloudSim {
public:
    CloudSim();
    CloudSim(const CloudSim&) = delete;
    CloudSim& operator=(const CloudSim&) = delete;

    // Starts the simulator with the scenario `scenarioJson`; false, with the reason in
    // failure(), when it did not come up.
    bool start(const QByteArray& scenarioJson = "{}");

    QString failure() const { return m_failure; }
    quint16 port() const { return m_port; }
    // "https://127.0.0.1:<port>", the form of APIEndPointURL.
    QString baseUrl() const;
    // What reached the simulator, in order.
    QList<CloudSimRequest> requests() const;
    // Those of `method` to a path ending in `pathEnd`.
    QList<CloudSimRequest> requestsTo(const QString& method, const QString& pathEnd) const;
    // The clockings the service holds: "unprocessedCount", "processedCount" and
    // "uploaded" (the entries of every upload, in order).
    QJsonObject state() const;

private:
    QTemporaryDir m_dir;
    // Declared after the folder it logs into, so that it stops serving first.
    ServingSimulator m_simulator;
    quint16 m_port = 0;
    QString m_failure;
    ScopedEnvironmentVariable m_caFile{"KESTRELINK_CA_FILE"};
};

} // namespace kl::test
