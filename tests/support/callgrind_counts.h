#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kl::test {

// The instructions callgrind counted in the profile it wrote to `path`, every function's
// together (its "summary:" line): unlike time, the same on an idle machine and a busy one. -1
// when the file holds no count.
inline double callgrindInstructions(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("summary: "))
            return line.mid(9).trimmed().toDouble();
    }
    return -1;
}

} // namespace kl::test
