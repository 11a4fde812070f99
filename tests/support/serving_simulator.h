#pragma once

#include <utility>

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

namespace kl::test {

// One of the simulators of tests/sims written in Python, serving one test. Starting Python
// takes longer than most tests take to run, so the test binary keeps each simulator it started
// running and hands it to its next test: `serve` takes one that no test is using (or starts one,
// in its --control mode), which then serves afresh on new listening sockets as a simulator just
// started with `arguments` would; the object's end has it stop serving (its ports refuse and
// its connections close, as at a simulator's end) and gives it back. The simulators end with
// the test binary.
class ServingSimulator {
public:
    explicit ServingSimulator(QString script) : m_script(std::move(script)) {}
    ~ServingSimulator();
    ServingSimulator(const ServingSimulator&) = delete;
    ServingSimulator& operator=(const ServingSimulator&) = delete;

    // Has the simulator serve with `arguments` (its command line after the script); the first
    // line it prints, or an empty one with the reason in `failure` when it did not come up
    // within the generous bound. Serving again stops what it served before.
    QByteArray serve(const QStringList& arguments, QString& failure);

private:
    // Stops the serving and gives the simulator back; nothing when it does not serve.
    void stop();

    QString m_script;
    QProcess* m_process = nullptr;
};

} // namespace kl::test
