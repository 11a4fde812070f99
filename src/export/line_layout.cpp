#include "export/line_layout.h"

#include "base/log_writer.h"
#include "export/rejected_lines.h"
#include "platform/event_pump.h"

namespace kl::exporting {

void LayoutContext::writeLog(const QString& text) {
    m_log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

LineVerdict LayoutContext::refusedFor(QLatin1StringView reason) {
    refusal = reason;
    return LineVerdict::Refused;
}

LineVerdict LayoutContext::refuse(const ClockingLine& line, QLatin1StringView reason) {
    writeLog(QStringLiteral("Pruning bad transaction - ") + line.forLog());
    return refusedFor(reason);
}

bool LayoutContext::refusesUnsafe(const ClockingLine& line, FieldSet read) {
    if (!line.hasUnsafeCharacterIn(read))
        return false;
    refuse(line, line.hasUncarriedCharacterIn(read)      ? OutsideCodePage
                 : line.text().contains(FieldSubstitute) ? SeparatorInValue
                                                         : UnsafeCharacter);
    return true;
}

LineVerdict LayoutContext::prune(QLatin1StringView reason) {
    writeLog(PruningBadTransaction);
    return refusedFor(reason);
}

void layOutText(const ClockingText& text, LineLayout layout, LayoutContext& context,
                RecordBuffer& out, qsizetype& written) {
    const std::vector<ClockingLine>& lines = text.lines();
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (context.turns)
            context.turns->offer();
        const ClockingLine& line = lines[index];
        const qsizetype before = out.size();
        if (layout(line, context, out) == LineVerdict::Written) {
            out += "\r\n";
            ++written;
            continue;
        }
        if (context.rejected)
            context.rejected->add(index, text.forLog(index), context.destination, context.refusal);
        out.truncate(before);
    }
}

bool appendTextAsItCame(const ClockingText& text, WritesAsItCame asItCame,
                        const LayoutContext& context, RecordBuffer& out, qsizetype& written) {
    const QByteArrayView bytes = text.bytes();
    const char* next = bytes.data();
    for (const ClockingLine& line : text.lines()) {
        if (line.text().data() != next || !asItCame(line, context))
            return false;
        next += line.text().size() + 2;
    }
    if (next != bytes.data() + bytes.size())
        return false;
    out += bytes;
    written += qsizetype(text.lines().size());
    return true;
}

} // namespace kl::exporting
