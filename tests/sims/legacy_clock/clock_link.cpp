#include "clock_link.h"

#include <utility>

#include <QIODevice>
#include <QTimer>

#include "frame_log.h"
#include "simulated_clock.h"

namespace kl::sims::legacy_clock {

namespace {

// The frame cut after the given piece sizes; what is left goes as the last piece.
QList<QByteArray> cutIntoPieces(const QByteArray& frame, const QList<int>& sizes) {
    QList<QByteArray> pieces;
    qsizetype at = 0;
    for (const int size : sizes) {
        if (size <= 0 || at >= frame.size())
            continue;
        pieces.append(frame.mid(at, size));
        at += size;
    }
    if (at < frame.size())
        pieces.append(frame.mid(at));
    return pieces;
}

} // namespace

ClockLink::ClockLink(QIODevice& device, QString transport, SimulatedClock& clock, FrameLog& log,
                     std::function<void(bool reset)> closeLink)
    : QObject(&device), m_device(device), m_transport(std::move(transport)), m_clock(clock),
      m_log(log), m_closeLink(std::move(closeLink)) {
    connect(&m_device, &QIODevice::readyRead, this, &ClockLink::readAvailable);
}

void ClockLink::readAvailable() {
    for (const QByteArray& frame : m_splitter.feed(m_device.readAll())) {
        const RequestFrame request = parseRequestFrame(frame);
        m_log.write(m_transport, request);
        carryOut(m_clock.answer(request));
    }
}

// The plan's pauses (a delayed reply or close, gaps between the pieces of a split reply) are
// the scenario's fault knobs: a slow clock is the behaviour the test asked for.
void ClockLink::carryOut(const ReplyPlan& plan) {
    switch (plan.action) {
    case ReplyPlan::Action::Silence:
        return;
    case ReplyPlan::Action::Close:
    case ReplyPlan::Action::Reset:
        QTimer::singleShot(
            plan.delay, this,
            [this, reset = plan.action == ReplyPlan::Action::Reset] { m_closeLink(reset); });
        return;
    case ReplyPlan::Action::Send: {
        QList<QByteArray> pieces = cutIntoPieces(plan.frame, plan.split);
        if (plan.delay.count() == 0) {
            sendPieces(std::move(pieces), plan.splitGap, plan.closeAfterReply);
            return;
        }
        QTimer::singleShot(plan.delay, this, [this, pieces, plan] {
            sendPieces(pieces, plan.splitGap, plan.closeAfterReply);
        });
        return;
    }
    }
}

void ClockLink::sendPieces(QList<QByteArray> pieces, std::chrono::milliseconds gap,
                           bool closeAfter) {
    m_device.write(pieces.takeFirst());
    if (pieces.isEmpty()) {
        if (closeAfter)
            m_closeLink(false);
        return;
    }
    QTimer::singleShot(gap, this,
                       [this, pieces, gap, closeAfter] { sendPieces(pieces, gap, closeAfter); });
}

} // namespace kl::sims::legacy_clock
