#include "legacy/link/incoming_transfer.h"

#include <utility>

#include "platform/clock.h"

namespace kl::legacy::link {

bool IncomingTransfer::pastDeadline() const {
    return m_deadline.isValid() && platform::Clock::nowUtc() > m_deadline;
}

qint32 IncomingTransfer::takeBlock(QLatin1StringView text) {
    m_text.append(text.data(), text.size());
    return ++m_blocks;
}

QString IncomingTransfer::takeText() {
    return QString::fromLatin1(std::exchange(m_text, {}));
}

QStringList IncomingTransfer::takeLines() {
    QStringList taken = std::exchange(m_lines, {});
    // The next reply brings about as many lines: room for them is made once, not line by line.
    m_lines.reserve(taken.size());
    return taken;
}

void IncomingTransfer::clear() {
    m_text.clear();
    m_lines.clear();
    m_lineCount = 0;
    m_blocks = 0;
    m_endTransactionSent = false;
}

} // namespace kl::legacy::link
