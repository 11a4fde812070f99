#include "platform/regional_settings.h"

#include <QLocale>

namespace kl::platform {

namespace {

std::optional<QString>& pinnedFormat() {
    static std::optional<QString> format;
    return format;
}

} // namespace

QString strUserShortDateFormat() {
    if (pinnedFormat())
        return *pinnedFormat();
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

void pinUserShortDateFormat(std::optional<QString> format) {
    pinnedFormat() = std::move(format);
}

} // namespace kl::platform
