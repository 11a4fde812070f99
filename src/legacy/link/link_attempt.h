#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QString>

#include "legacy/link/link_request.h"

namespace kl::legacy::link {

// What one attempt of a request brought, as the transports hand it back to the exchange.
struct AttemptResult {
    // A reply of the clock was accepted, or STOP ended the wait while the clock was still
    // reachable: either way the request needs no further attempt.
    bool answered = false;
    // The accepted reply, without its SOH and EOT, for the command's handlers to read; none
    // when STOP came first.
    std::optional<QByteArray> reply;
    // The reply's line is shown a little later, while the clock works out its next reply.
    bool lineLater = false;
    // Why the attempt brought no reply the exchange could take, in the words every family uses
    // for its kind; empty when it brought one, or when the attempt could not be made (a failure
    // reported by then).
    QString failure;
    // No connection could be made, for a reason another attempt would meet again (refused, the
    // name not found, no route, no valid address, no serial port set or none that opens): the
    // request is not sent again.
    bool failedForGood = false;
};

// The attempt under way: the transports start it with its request, the reply reception and the
// reply time-out end it, and what it brought goes back to the exchange as an AttemptResult.
// The link holds one for every attempt it makes, so that a serial reply arriving after its
// attempt ended still finds it.
class LinkAttempt {
public:
    // A new attempt of `request`: nothing received, nothing failed, not ended.
    void start(const LinkRequest& request);
    const LinkRequest& request() const { return m_request; }

    // The serial reply `reply` (without SOH and EOT) answers the request; the attempt ends.
    void takeReply(QByteArray reply);
    // The TCP reply frame `frame` (SOH through EOT) is the one awaited: the wait for it ends.
    void keepFrame(QByteArray frame);
    // No reply will be taken in this attempt: the wait for it ends without one.
    void refuseReply();
    // As refuseReply, for `why`, which replaces any reason noted before.
    void refuseReply(const QString& why);
    // Why the attempt brings no reply the exchange could take. The first reason stays: the
    // time-out or the connection's end that follows a reply out of step says less of what the
    // clock did.
    void fail(const QString& why);
    // As fail, and no further attempt could do better.
    void failForGood(const QString& why);
    // The attempt is over, with or without a reply.
    void end() { m_ended = true; }

    bool ended() const { return m_ended; }
    bool answered() const { return m_answered; }
    // A TCP reply frame was kept or refused: nothing more of this attempt is awaited.
    bool replySettled() const { return m_settled; }
    bool replyRefused() const { return m_refused; }
    // The TCP reply frame kept; empty when none was.
    const QByteArray& frame() const { return m_frame; }
    // The TCP reply frame kept, taken out of the attempt, which then holds none.
    QByteArray takeFrame() { return std::exchange(m_frame, {}); }
    // The serial reply taken.
    const QByteArray& reply() const { return m_reply; }
    const QString& failure() const { return m_failure; }
    bool failedForGood() const { return m_failedForGood; }

private:
    LinkRequest m_request;
    bool m_ended = false;
    bool m_answered = false;
    bool m_settled = false;
    bool m_refused = false;
    QByteArray m_frame;
    QByteArray m_reply;
    QString m_failure;
    bool m_failedForGood = false;
};

} // namespace kl::legacy::link
