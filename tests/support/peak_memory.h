#pragma once

#include <QByteArray>
#include <QFile>

namespace kl::test {

// The most memory this process has held since the peak was last reset, in MiB; -1 when the
// system does not say.
inline qint64 peakMiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

// Lets the peak start again from the memory held now; false when the system refuses.
inline bool resetPeak() {
    QFile refs("/proc/self/clear_refs");
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace kl::test
