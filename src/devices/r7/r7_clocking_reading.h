#pragma once

#include "devices/r7/r7_clockings.h"
#include "platform/json/json_document.h"

namespace kl::devices::r7 {

// The clocking that `element` of a page's "Clockings" holds, as a download takes it: its
// fields, how the pending record knows it, and how a clear names it. It goes to the reject
// file, with its reason, when it is no JSON object, when it holds what cannot be read as the
// clock sent it, or when no clear can name it (no ID, an empty one, one with bytes that are
// not UTF-8); the page goes on either way.
R7Clocking readR7Clocking(const platform::json::JsonReader& element);

} // namespace kl::devices::r7
