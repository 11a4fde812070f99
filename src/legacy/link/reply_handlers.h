#pragma once

#include <QByteArray>
#include <QString>

#include "legacy/link/exchange_session.h"
#include "model/command_code.h"

namespace kl::legacy::link {

// What the link hands every reply a clock sends: the command set's handlers, which read the
// reply and say what it means.
class ReplyHandlers {
public:
    virtual ~ReplyHandlers() = default;

    // "Clock # <ClockLabel> - " and the handler's text for one reply to `command` in the
    // exchange `session`; empty when the handler has nothing to show of it yet, or when no
    // handler took it (the failure is reported by then). What the reply meant is left in the
    // session's LastReply. The handler may change `reply` as it reads it.
    virtual QString strFormatIncomingDetails(model::CommandCode command, QByteArray& reply,
                                             ExchangeSession& session) = 0;
};

} // namespace kl::legacy::link
