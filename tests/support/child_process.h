#pragma once

#include <QProcess>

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

} // namespace kl::test
