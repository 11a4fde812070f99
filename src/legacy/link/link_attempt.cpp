/*
 * Records one attempt's outcome as flags set by the transports, reply reception and time-out;
 * start resets them, takeReply ends the attempt, keepFrame and refuseReply settle the TCP wait.
 */
#include "legacy/link/link_attempt.h"

#include <utility>

namespace kl::legacy::link {

void LinkAttempt::start(const LinkRequest& request) {
    *this = LinkAttempt();
    m_request = request;
}

void LinkAttempt::takeReply(QByteArray reply) {
    m_reply = std::move(reply);
    m_answered = true;
    m_ended = true;
}

void LinkAttempt::keepFrame(QByteArray frame) {
    m_frame = std::move(frame);
    m_settled = true;
}

void LinkAttempt::refuseReply() {
    m_frame.clear();
    m_refused = true;
    m_settled = true;
}

void LinkAttempt::refuseReply(const QString& why) {
    refuseReply();
    m_failure = why;
}

void LinkAttempt::fail(const QString& why) {
    // Only the first reason is kept; later calls change nothing.
    if (m_failure.isEmpty())
        m_failure = why;
}

void LinkAttempt::failForGood(const QString& why) {
    fail(why);
    m_failedForGood = true;
}

} // namespace kl::legacy::link
