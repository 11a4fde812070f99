#pragma once

#include <sys/file.h>

#include <QFile>
#include <QString>

namespace kl::test {

// Holds an exclusive lock on a file (creating it when missing) the way another program using
// it would, until the object goes.
class HeldFile {
public:
    explicit HeldFile(const QString& path) : m_file(path) {
        if (m_file.open(QIODevice::ReadWrite))
            ::flock(m_file.handle(), LOCK_EX);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    QFile m_file;
};

} // namespace kl::test
