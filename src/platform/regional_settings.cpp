#include "platform/regional_settings.h"

#include <QLocale>

namespace kl::platform {

QString strUserShortDateFormat() {
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

} // namespace kl::platform
