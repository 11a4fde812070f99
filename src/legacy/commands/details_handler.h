#pragma once

#include <functional>
#include <map>

#include <QByteArray>
#include <QString>

#include "legacy/link/exchange_session.h"
#include "model/command_code.h"

namespace kl::state {
struct AppContext;
}

namespace kl::legacy::commands {

using legacy::link::ExchangeSession;
using legacy::link::ReplyMeaning;
using model::CommandCode;

enum class DetailsDirection {
    // Build the command's outgoing payload into the result text.
    Out,
    // Interpret a reply into the result text.
    In,
};

// The contract of every legacy command's Details handler (blnDetails<command name>).
// `session` is the exchange the reply came in (for Out, a session of no exchange).
// `result` comes in empty: the payload (Out) or the reply's result text (In) goes there.
// `reply` is, for In, the received frame without SOH and EOT; the handler reads it by
// position (the result word at 20-22, the payload from 20 up to the last five characters)
// and may overwrite it. For Out it is empty.
// Returns what the reply means to the exchange; Failed only after a failure the handler has
// already reported. A refusal by the clock is a result, told through the result text and the
// returned meaning.
using DetailsHandler = std::function<legacy::link::ReplyMeaning(
    state::AppContext& app, legacy::link::ExchangeSession& session, QString& result,
    QByteArray& reply, DetailsDirection direction)>;

// A handler whose replies tell the exchange nothing beyond what it did with them and what they
// say of the command (kept in the session's outcome): true for a read reply (Answer), false
// after a reported failure.
using PlainSessionDetailsHandler =
    std::function<bool(state::AppContext& app, legacy::link::ExchangeSession& session,
                       QString& result, QByteArray& reply, DetailsDirection direction)>;

// A plain handler that keeps nothing in the session.
using PlainDetailsHandler = std::function<bool(state::AppContext& app, QString& result,
                                               QByteArray& reply, DetailsDirection direction)>;

inline DetailsHandler plainHandler(PlainSessionDetailsHandler handler) {
    return [handler = std::move(handler)](state::AppContext& app,
                                          legacy::link::ExchangeSession& session, QString& result,
                                          QByteArray& reply, DetailsDirection direction) {
        return handler(app, session, result, reply, direction) ? legacy::link::ReplyMeaning::Answer
                                                               : legacy::link::ReplyMeaning::Failed;
    };
}

inline DetailsHandler plainHandler(PlainDetailsHandler handler) {
    return plainHandler(PlainSessionDetailsHandler(
        [handler = std::move(handler)](state::AppContext& app, legacy::link::ExchangeSession&,
                                       QString& result, QByteArray& reply,
                                       DetailsDirection direction) {
            return handler(app, result, reply, direction);
        }));
}

// Handlers by command number; a number without an entry has no handler.
using DetailsTable = std::map<model::CommandCode, DetailsHandler>;

} // namespace kl::legacy::commands
