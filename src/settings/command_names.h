#pragma once

#include <QString>

#include "model/command_code.h"

namespace kl::settings {

// The display name of a command number, as the dashboard's command list, the settings
// windows' command boxes, the command line and the comms result lines show it; every number
// without a name of its own is a "System Command".
QString strGetCommmandName(model::CommandCode commandNumber);

} // namespace kl::settings
