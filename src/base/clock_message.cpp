#include "base/clock_message.h"

#include "model/clock_record.h"

namespace kl::base {

QString clockMessage(const QString& clockLabel, const QString& text) {
    // Made once for every reply of a download: put together in one allocation.
    constexpr QLatin1StringView Head("Clock # ");
    constexpr QLatin1StringView Separator(" - ");
    QString message;
    message.reserve(Head.size() + clockLabel.size() + Separator.size() + text.size());
    message.append(Head).append(clockLabel).append(Separator).append(text);
    return message;
}

QString clockMessage(const model::ClockRecord& clock, const QString& text) {
    return clockMessage(clock.SiteNumber + QLatin1Char('.') + clock.ClockNumber, text);
}

QString damagedReplyText(const QString& detail) {
    return QStringLiteral("a damaged reply (%1)").arg(detail);
}

} // namespace kl::base
