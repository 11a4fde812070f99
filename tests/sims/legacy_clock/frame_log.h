#pragma once

#include <QFile>
#include <QString>

#include "request_frame.h"

namespace kl::sims::legacy_clock {

// Writes one JSON object per received frame, one line each, flushed at once so that a test
// reading the log after the reply finds the line already there. Members: "transport" ("tcp"
// or "tty"), "site", "clock", "address", "sequence", "echo", "code", "data", "crc",
// "layoutValid", "crcValid" and "frame" (the whole frame); Latin-1 text in JSON's UTF-8.
class FrameLog {
public:
    // An empty path logs to standard output. `buffered`: lines are flushed only when the
    // buffer fills and at the end, so logging costs the fast mode next to nothing.
    bool open(const QString& path, bool buffered, QString& error);
    void write(const QString& transport, const RequestFrame& request);

private:
    QFile m_file;
    bool m_buffered = false;
};

} // namespace kl::sims::legacy_clock
