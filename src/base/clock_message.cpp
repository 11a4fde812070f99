#include "base/clock_message.h"

#include "model/clock_record.h"

namespace kl::base {

QString clockMessage(const QString& clockLabel, const QString& text) {
    return QStringLiteral("Clock # ") + clockLabel + QStringLiteral(" - ") + text;
}

QString clockMessage(const model::ClockRecord& clock, const QString& text) {
    return clockMessage(clock.SiteNumber + QLatin1Char('.') + clock.ClockNumber, text);
}

} // namespace kl::base
