/*
 * Holds no state; the object exists only to carry its signal.
 */
#include "base/settings_events.h"

namespace kl::base {

SettingsEvents::SettingsEvents() = default;

} // namespace kl::base
