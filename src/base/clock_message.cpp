#include "base/clock_message.h"

namespace kl::app {

QString clockMessage(const QString& clockLabel, const QString& text) {
    return QStringLiteral("Clock # ") + clockLabel + QStringLiteral(" - ") + text;
}

} // namespace kl::app
