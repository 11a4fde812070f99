#pragma once

#include <functional>
#include <map>

#include <QByteArray>
#include <QString>

#include "model/command_code.h"

namespace kl::app {
struct AppContext;
}

namespace kl::legacy::commands {

using link::CommandCode;

enum class DetailsDirection {
    // Build the command's outgoing payload into the result text.
    Out,
    // Interpret a reply into the result text.
    In,
};

// The contract of every legacy command's Details handler (blnDetails<command name>).
// `result` comes in empty: the payload (Out) or the reply's result text (In) goes there.
// `reply` is, for In, the received frame without SOH and EOT; the handler reads it by
// position (the result word at 20-22, the payload from 20 up to the last five characters)
// and may overwrite it. For Out it is empty.
// Returns false only after a failure the handler has already reported; a refusal by the
// clock is a result, told through the result text and the run state.
using DetailsHandler = std::function<bool(app::AppContext& app, QString& result, QByteArray& reply,
                                          DetailsDirection direction)>;

// Handlers by command number; a number without an entry has no handler.
using DetailsTable = std::map<CommandCode, DetailsHandler>;

} // namespace kl::legacy::commands
