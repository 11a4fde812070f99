#include "base/message_log.h"

#include <algorithm>

namespace kl::base {

void MessageLog::prepend(const QString& line) {
    // In place: a download adds a line for every block, and building the whole log anew each
    // time cost more than the block's own work.
    m_text.truncate(std::max<qsizetype>(0, MaxCharacters - line.size() - 2));
    m_text.insert(0, line + QStringLiteral("\r\n"));
    m_text.truncate(MaxCharacters);
    emit changed(m_text);
}

void MessageLog::clear() {
    m_text.clear();
    emit changed(m_text);
}

} // namespace kl::base
