#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kl::test {

// Ends a helper program the test started, through its own process handle: asks it to stop,
// and kills it only when it does not within five seconds.
inline void stopChildProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Starts `program` with `arguments` and reads the port it prints as its first line; false,
// with the reason in `failure`, when it did not start or print one within ten seconds.
inline bool startReportingPort(QProcess& process, const QString& program,
                               const QStringList& arguments, quint16& port, QString& failure) {
    constexpr int StartMilliseconds = 10'000;
    process.start(program, arguments);
    if (!process.waitForStarted(StartMilliseconds)) {
        failure = QStringLiteral("cannot start ") + program + QStringLiteral(": ") +
                  process.errorString();
        return false;
    }
    while (!process.canReadLine() && process.waitForReadyRead(StartMilliseconds)) {
    }
    bool valid = false;
    port = process.readLine().trimmed().toUShort(&valid);
    if (valid && port != 0)
        return true;
    failure = program + QStringLiteral(" did not report its port: ") +
              QString::fromLocal8Bit(process.readAllStandardError());
    return false;
}

} // namespace kl::test
