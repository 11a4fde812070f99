#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/generous_wait.h"

namespace kl::test {

// The interpreter of the test peers written in Python: Debian's, which sees Debian's packages
// and starts at once (a version manager's launcher on PATH can take seconds to choose one).
inline const QString TestPython = QStringLiteral("/usr/bin/python3");

// Ends a helper program the test started, through its own process handle: asks it to stop,
// and kills it only when it does not within the generous bound.
inline void stopChildProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(GenerousWaitMs)) {
        process.kill();
        process.waitForFinished(GenerousWaitMs);
    }
}

// Starts the Python program `script` with `arguments` and reads the port it prints on its
// first line. False, with the reason in `failure`, when it does not start or prints no port
// within the generous bound.
inline bool startPythonServer(QProcess& process, const QString& script,
                              const QStringList& arguments, quint16& port, QString& failure) {
    process.start(TestPython, QStringList{script} + arguments);
    if (!process.waitForStarted(GenerousWaitMs)) {
        failure = QStringLiteral("cannot start %1: %2").arg(TestPython, process.errorString());
        return false;
    }
    while (!process.canReadLine() && process.waitForReadyRead(GenerousWaitMs)) {
    }
    bool valid = false;
    port = process.readLine().trimmed().toUShort(&valid);
    if (valid && port != 0)
        return true;
    failure = QStringLiteral("%1 did not report its port: ").arg(script) +
              QString::fromLocal8Bit(process.readAllStandardError());
    return false;
}

} // namespace kl::test
