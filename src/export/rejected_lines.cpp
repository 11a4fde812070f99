#include "export/rejected_lines.h"

namespace kl::exporting {

RejectedLines::RejectedLines(std::size_t lineCount, const QDateTime& at)
    : m_stamp(at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1()),
      m_refused(lineCount, false) {}

void RejectedLines::add(std::size_t index, const ClockingLine& line, const QString& destination,
                        QLatin1StringView reason) {
    if (!m_refused[index]) {
        m_refused[index] = true;
        ++m_lineCount;
    }
    m_records += m_stamp + " - " + destination.toLatin1() + " - " +
                 QByteArray(reason.data(), reason.size()) + " - " + line.forLog().toLatin1() +
                 "\r\n";
}

} // namespace kl::exporting
