#include "base/time_of_day.h"

#include <QLocale>

#include "base/value_helpers.h"

namespace kl::base {

std::optional<QTime> timeOfDayFromText(const QString& text) {
    const QString trimmed = trimBlanks(text);
    for (const char* format : {"H:mm", "H:mm:ss", "h:mm AP", "h:mm:ss AP"}) {
        const QTime time = QLocale::c().toTime(trimmed, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

} // namespace kl::base
