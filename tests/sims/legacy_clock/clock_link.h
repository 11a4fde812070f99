#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "request_frame.h"

class QIODevice;

namespace kl::sims::legacy_clock {

class FrameLog;
class SimulatedClock;
struct ReplyPlan;

// One link to the host, a TCP connection or the tty: cuts the incoming bytes into frames, logs
// each one, asks the clock for its answer and carries it out on the device. Lives as a child
// of the device, so replies still pending when the device goes away are dropped with it.
class ClockLink : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClockLink)

public:
    // `closeLink` ends the link (closes the TCP connection, or resets it when asked to); a tty
    // has none to end.
    ClockLink(QIODevice& device, QString transport, SimulatedClock& clock, FrameLog& log,
              std::function<void(bool reset)> closeLink);

private:
    void readAvailable();
    void carryOut(const ReplyPlan& plan);
    void sendPieces(QList<QByteArray> pieces, std::chrono::milliseconds gap, bool closeAfter);

    QIODevice& m_device;
    QString m_transport;
    SimulatedClock& m_clock;
    FrameLog& m_log;
    std::function<void(bool reset)> m_closeLink;
    FrameSplitter m_splitter;
};

} // namespace kl::sims::legacy_clock
