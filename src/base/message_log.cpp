#include "base/message_log.h"

namespace kl::base {

void MessageLog::prepend(const QString& line) {
    m_text = (line + QStringLiteral("\r\n") + m_text).left(MaxCharacters);
    emit changed(m_text);
}

void MessageLog::clear() {
    m_text.clear();
    emit changed(m_text);
}

} // namespace kl::base
