/*
 * Returns the version string fixed at build time by a macro.
 */
#include "settings/running_version.h"

namespace kl::settings {

QString strRunningVersion() {
    return QStringLiteral(KESTRELINK_VERSION);
}

} // namespace kl::settings
