#pragma once

#include <functional>
#include <map>

#include "command_run/family_services.h"
#include "legacy/link/archive_place.h"
#include "legacy/link/incoming_transfer.h"
#include "legacy/link/link_progress.h"
#include "legacy/link/reply_reading.h"
#include "model/command_code.h"

namespace kl::legacy::commands {

using legacy::link::ReplyInHand;
using legacy::link::ReplyMeaning;
using legacy::link::ReplyReading;
using model::CommandCode;

// What the Details handlers are lent: the program's services (its data among them) and the
// progress lines of the link whose replies they read.
struct HandlerContext {
    command_run::FamilyServices services;
    legacy::link::LinkProgress& progress;
};

enum class DetailsDirection {
    // Build the command's outgoing payload.
    Out,
    // Read a reply.
    In,
};

// What of the exchange the handlers of a transfer move on: what the transfer received, and
// where the template archive stands.
struct ExchangeParts {
    legacy::link::IncomingTransfer& transfer;
    legacy::link::ArchivePlace& archive;
};

// The contract of every legacy command's Details handler (blnDetails<command name>).
// `in` holds the command in hand and, for In, the reply: the received frame without SOH and
// EOT, which the handler reads by position (the result word at 20-22, the payload from 20 up
// to the last five characters), and the request it answers. For Out its reply is empty.
// Returns what the handler made of it: for Out the payload as its text, for In the reply's
// result text, with what the reply means to the exchange (Failed only after a failure the
// handler has already reported), what it learned of the clock and what it says of the command.
// A refusal by the clock is a result, told through the text and the verdict.
using DetailsHandler =
    std::function<ReplyReading(const HandlerContext& context, const ReplyInHand& in,
                               DetailsDirection direction, const ExchangeParts& parts)>;

// A handler that needs nothing of the exchange.
using PlainDetailsHandler = std::function<ReplyReading(
    const HandlerContext& context, const ReplyInHand& in, DetailsDirection direction)>;

// A handler that moves a transfer on.
using TransferDetailsHandler = std::function<ReplyReading(
    const HandlerContext& context, const ReplyInHand& in, DetailsDirection direction,
    legacy::link::IncomingTransfer& transfer)>;

inline DetailsHandler plainHandler(PlainDetailsHandler handler) {
    return [handler = std::move(handler)](const HandlerContext& context, const ReplyInHand& in,
                                          DetailsDirection direction, const ExchangeParts&) {
        return handler(context, in, direction);
    };
}

inline DetailsHandler transferHandler(TransferDetailsHandler handler) {
    return [handler = std::move(handler)](const HandlerContext& context, const ReplyInHand& in,
                                          DetailsDirection direction, const ExchangeParts& parts) {
        return handler(context, in, direction, parts.transfer);
    };
}

// Handlers by command number; a number without an entry has no handler.
using DetailsTable = std::map<model::CommandCode, DetailsHandler>;

} // namespace kl::legacy::commands
