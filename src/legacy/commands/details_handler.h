#pragma once

#include <functional>
#include <map>

#include <QByteArray>
#include <QString>

#include "command_run/family_services.h"
#include "legacy/link/exchange_session.h"
#include "legacy/link/link_progress.h"
#include "legacy/link/link_session.h"
#include "model/command_code.h"

namespace kl::legacy::commands {

using legacy::link::ExchangeSession;
using legacy::link::ReplyMeaning;
using model::CommandCode;

// What the Details handlers work with: the program's services (its data among them), the link
// session where the command in hand keeps what was set for it, its payload, reply fields and
// what it learned of the clock, and the progress lines of the link whose replies they read.
struct HandlerContext {
    command_run::FamilyServices services;
    legacy::link::LinkSession& link;
    legacy::link::LinkProgress& progress;
};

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
    const HandlerContext& context, legacy::link::ExchangeSession& session, QString& result,
    QByteArray& reply, DetailsDirection direction)>;

// A handler whose replies tell the exchange nothing beyond what it did with them and what they
// say of the command (kept in the session's outcome): true for a read reply (Answer), false
// after a reported failure.
using PlainSessionDetailsHandler =
    std::function<bool(const HandlerContext& context, legacy::link::ExchangeSession& session,
                       QString& result, QByteArray& reply, DetailsDirection direction)>;

// A plain handler that keeps nothing in the session.
using PlainDetailsHandler = std::function<bool(const HandlerContext& context, QString& result,
                                               QByteArray& reply, DetailsDirection direction)>;

inline DetailsHandler plainHandler(PlainSessionDetailsHandler handler) {
    return [handler = std::move(handler)](const HandlerContext& context,
                                          legacy::link::ExchangeSession& session, QString& result,
                                          QByteArray& reply, DetailsDirection direction) {
        return handler(context, session, result, reply, direction)
                   ? legacy::link::ReplyMeaning::Answer
                   : legacy::link::ReplyMeaning::Failed;
    };
}

inline DetailsHandler plainHandler(PlainDetailsHandler handler) {
    return plainHandler(PlainSessionDetailsHandler(
        [handler = std::move(handler)](const HandlerContext& context,
                                       legacy::link::ExchangeSession&, QString& result,
                                       QByteArray& reply, DetailsDirection direction) {
            return handler(context, result, reply, direction);
        }));
}

// Handlers by command number; a number without an entry has no handler.
using DetailsTable = std::map<model::CommandCode, DetailsHandler>;

} // namespace kl::legacy::commands
