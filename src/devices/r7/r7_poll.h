#pragma once

#include <QString>

#include "devices/r7/r7_request.h"
#include "model/r7_poll_result.h"

namespace kl::devices::r7 {

// GET /API/Poll (built into `url`): fills `poll`, raises the pending template and clocking
// flags of the run, and sets the result text to "Poll Request [<summary>]". False when the
// clock did not answer, refused (its status in the result text) or sent no JSON object.
bool blnR7PollDevice(R7Call& call, QString& url, model::R7PollResult& poll);

// GET /API/Poll for the clock's power, PoE, temperature and date-time, as one status text
// (" DateTime=<value>  Plugpack=<value> ...", each value a text or number). False, with "Timed
// out" when nothing answered, on the same failures as the poll, and for an answer that holds
// none of the five.
bool blnR7GetStatus(R7Call& call, QString& url);

} // namespace kl::devices::r7
