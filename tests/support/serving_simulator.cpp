#include "support/serving_simulator.h"

#include <memory>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMultiHash>
#include <QProcess>

#include "support/child_process.h"

namespace kl::test {

namespace {

// The simulators no test is using, by script.
QMultiHash<QString, QProcess*>& idleSimulators() {
    static QMultiHash<QString, QProcess*> idle;
    return idle;
}

// At the application's end: a simulator ends when its standard input closes.
void endIdleSimulators() {
    for (QProcess* process : std::as_const(idleSimulators())) {
        process->closeWriteChannel();
        if (!process->waitForFinished(GenerousWaitMs))
            stopChildProcess(*process);
        delete process;
    }
    idleSimulators().clear();
}

void discard(QProcess* process) {
    stopChildProcess(*process);
    delete process;
}

// A running simulator of `script` that no test is using, or a new one; null, with the reason
// in `failure`, when none could be started.
QProcess* takeSimulator(const QString& script, QString& failure) {
    while (QProcess* idle = idleSimulators().take(script)) {
        if (idle->state() == QProcess::Running)
            return idle;
        discard(idle);
    }
    static const bool endsWithTheApplication = (qAddPostRoutine(endIdleSimulators), true);
    Q_UNUSED(endsWithTheApplication);
    auto started = std::make_unique<QProcess>();
    started->start(TestPython, {script, QStringLiteral("--control")});
    if (!started->waitForStarted(GenerousWaitMs)) {
        failure = QStringLiteral("cannot start %1: %2").arg(TestPython, started->errorString());
        return nullptr;
    }
    return started.release();
}

// The line the simulator answers `command` with; empty when none came within the generous
// bound.
QByteArray ask(QProcess& simulator, const QByteArray& command) {
    simulator.write(command + '\n');
    simulator.waitForBytesWritten(GenerousWaitMs);
    while (!simulator.canReadLine() && simulator.waitForReadyRead(GenerousWaitMs)) {
    }
    return simulator.readLine().trimmed();
}

} // namespace

ServingSimulator::~ServingSimulator() {
    stop();
}

QByteArray ServingSimulator::serve(const QStringList& arguments, QString& failure) {
    if (!m_process)
        m_process = takeSimulator(m_script, failure);
    if (!m_process)
        return {};
    // What it complained of before is no part of this serving's failure.
    m_process->readAllStandardError();
    const QByteArray line =
        ask(*m_process,
            QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact));
    if (!line.isEmpty() && !line.startsWith("failed: "))
        return line;
    failure = QStringLiteral("%1 did not serve: %2 %3")
                  .arg(m_script, QString::fromLocal8Bit(line),
                       QString::fromLocal8Bit(m_process->readAllStandardError()));
    discard(std::exchange(m_process, nullptr));
    return {};
}

void ServingSimulator::stop() {
    if (!m_process)
        return;
    QProcess* process = std::exchange(m_process, nullptr);
    if (ask(*process, "stop") == "stopped")
        idleSimulators().insert(m_script, process);
    else
        discard(process);
}

} // namespace kl::test
