#include "legacy/link/incoming_transfer.h"

#include <utility>

#include "platform/clock.h"

namespace kl::legacy::link {

bool IncomingTransfer::pastDeadline() const {
    return m_deadline.isValid() && platform::Clock::nowUtc() > m_deadline;
}

qint32 IncomingTransfer::takeBlock(QStringView text) {
    m_text += text;
    return ++m_blocks;
}

void IncomingTransfer::takeLine(QString line) {
    m_lines.append(std::move(line));
    ++m_lineCount;
}

QString IncomingTransfer::takeText() {
    return std::exchange(m_text, {});
}

QStringList IncomingTransfer::takeLines() {
    return std::exchange(m_lines, {});
}

void IncomingTransfer::clear() {
    m_text.clear();
    m_lines.clear();
    m_lineCount = 0;
    m_blocks = 0;
    m_endTransactionSent = false;
}

} // namespace kl::legacy::link
