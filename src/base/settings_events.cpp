#include "base/settings_events.h"

namespace kl::settings {

SettingsEvents::SettingsEvents() = default;

} // namespace kl::settings
