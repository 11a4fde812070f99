/*
 * strShortDateFormatInUse returns the pinned format while one is set and otherwise the fixed
 * "dd/MM/yyyy"; pinning an empty optional brings back the fixed one.
 */
#include "platform/regional_settings.h"

namespace kl::platform {

namespace {

std::optional<QString>& pinnedFormat() {
    static std::optional<QString> format;
    return format;
}

} // namespace

QString strShortDateFormatInUse() {
    if (pinnedFormat())
        return *pinnedFormat();
    return QStringLiteral("dd/MM/yyyy");
}

void pinShortDateFormatInUse(std::optional<QString> format) {
    pinnedFormat() = std::move(format);
}

} // namespace kl::platform
