#include "base/clock_message.h"

namespace kl::base {

QString clockMessage(const QString& clockLabel, const QString& text) {
    return QStringLiteral("Clock # ") + clockLabel + QStringLiteral(" - ") + text;
}

} // namespace kl::base
