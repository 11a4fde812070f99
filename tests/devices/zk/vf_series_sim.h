#pragma once

#include <chrono>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kl::test {

// A loopback address no other test of this run uses, so a simulator can take the clocks'
// fixed port 4370 on it.
QString freshLoopbackAddress();

// The VF-series clock simulator (tests/sims/vf_series) as a child process of one test, with
// its scenario and packet log in a temporary folder of its own; stopped through its own
// process handle, at the latest when the object goes.
class VfSeriesSim {
public:
    VfSeriesSim() = default;
    ~VfSeriesSim();
    VfSeriesSim(const VfSeriesSim&) = delete;
    VfSeriesSim& operator=(const VfSeriesSim&) = delete;

    // Starts the simulator on `address`:`port` (0: a free port) with the scenario's JSON text
    // (empty: one clock with no records). False, with errorText(), when it is not ready
    // within ten seconds.
    bool start(const QByteArray& scenario, const QString& address = "127.0.0.1", quint16 port = 0);
    void stop();

    quint16 port() const { return m_port; }
    const QString& address() const { return m_address; }
    // Every packet logged so far, in the order received.
    QList<QJsonObject> packets() const;
    // The command codes of the packets logged so far.
    QList<int> codes() const;
    QString errorText() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace kl::test
