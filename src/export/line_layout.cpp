#include "export/line_layout.h"

#include "base/log_writer.h"

namespace kl::exporting {

void LayoutContext::writeLog(const QString& text) {
    m_log.subWriteLog(app::GeneralLogsFolder, app::AuditPrefix, text);
}

LineVerdict LayoutContext::refuse(const ClockingLine& line) {
    writeLog(QStringLiteral("Pruning bad transaction - ") + line.forLog());
    return LineVerdict::Refused;
}

LineVerdict LayoutContext::unreadable(qint64 number, const QString& description) {
    failure = {number, description};
    return LineVerdict::Unreadable;
}

bool layOutText(const ClockingText& text, LineLayout layout, LayoutContext& context,
                UnreadableLine unreadable, RecordBuffer& out, qsizetype& written) {
    for (const ClockingLine& line : text.lines()) {
        if (line.hasUnsafeCharacter()) {
            context.refuse(line);
            continue;
        }
        const qsizetype before = out.size();
        switch (layout(line, context, out)) {
        case LineVerdict::Written:
            out += "\r\n";
            ++written;
            continue;
        case LineVerdict::Refused:
            break;
        case LineVerdict::Unreadable:
            if (unreadable == UnreadableLine::StopsWriter)
                return false;
            context.writeLog(QStringLiteral("Pruning bad transaction - ") + line.forLog());
            break;
        }
        out.truncate(before);
    }
    return true;
}

} // namespace kl::exporting
