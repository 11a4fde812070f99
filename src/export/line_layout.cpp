#include "export/line_layout.h"

#include "app/log_writer.h"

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

bool layOutText(QByteArrayView text, LineLayout layout, LayoutContext& context,
                UnreadableLine unreadable, QByteArray& out, qsizetype& written) {
    bool stopped = false;
    forEachClockingLine(text, [&](QByteArrayView lineText) {
        if (stopped)
            return;
        const ClockingLine line(lineText);
        if (hasUnsafeCharacter(lineText)) {
            context.refuse(line);
            return;
        }
        const qsizetype before = out.size();
        switch (layout(line, context, out)) {
        case LineVerdict::Written:
            out += "\r\n";
            ++written;
            return;
        case LineVerdict::Refused:
            break;
        case LineVerdict::Unreadable:
            if (unreadable == UnreadableLine::StopsWriter)
                stopped = true;
            else
                context.writeLog(QStringLiteral("Pruning bad transaction - ") + line.forLog());
            break;
        }
        out.truncate(before);
    });
    return !stopped;
}

} // namespace kl::exporting
