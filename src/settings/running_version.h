#pragma once

#include <QString>

namespace kl::settings {

// The running program's version as stored in KVDClock.ini: major, minor and revision in
// plain decimal, joined by "." (for example "1.0.0").
QString strRunningVersion();

} // namespace kl::settings
