#pragma once

#include "command_run/command_inputs.h"
#include "model/clock_findings.h"
#include "model/comms_run_state.h"

namespace kl::comms {

// What the program's state sets for the command that starts now: the values a family reads.
command_run::CommandInputs commandInputs(const model::CommsRunState& run);

// Keeps in the program's state each value a command learned of its clock.
void keepFindings(model::CommsRunState& run, const model::ClockFindings& learned);

} // namespace kl::comms
