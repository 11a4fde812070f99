#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "model/clock_record.h"
#include "support/serving_simulator.h"

namespace kl::test {

// One request the simulated R7 clock received.
struct R7Request {
    QString method;
    QString path; // raw, with its query
    QList<QPair<QString, QString>> headers;
    QByteArray body;
    // An octet-stream body is kept as its length and SHA-256 (hex) alone.
    qint64 bodyLength = 0;
    QByteArray bodySha256;
};

// The R7-series clock simulator (tests/sims/r7_clock) for one test, on 127.0.0.1 and the port
// it printed, set up by a scenario (see the simulator's description). Stopped with the object:
// the port then refuses.
class R7ClockSim {
public:
    R7ClockSim();
    R7ClockSim(const R7ClockSim&) = delete;
    R7ClockSim& operator=(const R7ClockSim&) = delete;

    // False, with the reason in failure(), when the simulator did not come up.
    bool start(const QJsonObject& scenario);
    QString failure() const { return m_failure; }
    quint16 port() const { return m_port; }

    // Every request so far, in arrival order.
    QList<R7Request> journal() const;

private:
    QTemporaryDir m_dir;
    // Declared after the folder it journals into, so that it stops serving first.
    ServingSimulator m_simulator;
    quint16 m_port = 0;
    QString m_failure;
};

// Clock 1.2, "Front Door", an R7-series clock on 127.0.0.1 with the login "admin"/"1234" and a
// time-out of 3 s: the clock the R7 tests talk to, once its port is the simulator's.
model::ClockRecord r7TestClock();

// Starts `sim` with `scenario`, whose login is the test clock's unless it says otherwise.
bool startWithTestLogin(R7ClockSim& sim, QJsonObject scenario);

// `count` clockings with IDs "c1", "c2", ... of card 1234.
inline QJsonArray numberedClockings(int count) {
    QJsonArray clockings;
    for (int n = 1; n <= count; ++n)
        clockings.append(QJsonObject{{"ID", QString("c%1").arg(n)},
                                     {"Direction", "I"},
                                     {"CardID", "1234"},
                                     {"DateTime", "2022-03-05T14:07:09"}});
    return clockings;
}

} // namespace kl::test
