#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "support/serving_simulator.h"

namespace kl::test {

// One request the simulated face terminal received.
struct FaceRequest {
    quint16 port = 0;
    QString method;
    QString path; // raw, with its query
    QList<QPair<QString, QString>> headers;
    QByteArray body;
    // The members of a JSON body whose texts are JSON documents themselves, decoded.
    QJsonObject nested;
};

// The face-terminal simulator (tests/sims/face_terminal) for one test, on a loopback address
// of its own with the settings port 8090 and a clock port, set up by a scenario (see the
// simulator's description). Stopped with the object: its ports then refuse.
class FaceTerminalSim {
public:
    FaceTerminalSim();
    FaceTerminalSim(const FaceTerminalSim&) = delete;
    FaceTerminalSim& operator=(const FaceTerminalSim&) = delete;

    // False, with the reason in failure(), when the simulator did not come up. `clockPort` 0
    // takes a free one. Without `keepRecords` records() stays empty, which spares a simulator
    // holding many records from writing them all out on every delete.
    bool start(const QJsonObject& scenario, quint16 clockPort = 0, bool keepRecords = true);
    QString failure() const { return m_failure; }
    QString address() const { return m_address; }
    quint16 clockPort() const { return m_clockPort; }

    // Every request so far, in arrival order.
    QList<FaceRequest> journal() const;
    // The records the terminal still holds, oldest first.
    QJsonArray records() const;

private:
    QTemporaryDir m_dir;
    // Declared after the folder it journals into, so that it stops serving first.
    ServingSimulator m_simulator;
    QString m_address;
    quint16 m_clockPort = 0;
    QString m_failure;
};

} // namespace kl::test
