#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include "base/error_numbers.h"
#include "export/clocking_line.h"
#include "export/record_buffer.h"

namespace kl::base {
class LogWriter;
}

namespace kl::platform {
class EventTurns;
}

namespace kl::model {
class EmployeeCardIndex;
}

namespace kl::exporting {

class RejectedLines;

// What a layout did with one clocking line. There is no third answer: a line a layout
// cannot write (too few fields, no such date or time) is refused and kept aside like any
// other, so one clocking never stops the clockings beside it from being saved.
enum class LineVerdict {
    // The record was appended to the output, without its line end.
    Written,
    // The line is not written; the layout has logged why and set the context's refusal.
    // Other lines go on.
    Refused,
};

// A run-time failure as the error report shows it: an error number and a description.
struct RuntimeFailure {
    qint64 number = 0;
    QString description;
};

// The run-time error numbers the writers report, the ones support staff know from the
// program's reports.

// How the queue fills field 1 for the integration mode.
enum class QueueClockField {
    // The clock identifier replaces field 1.
    Identifier,
    // Field 1 stays as it came.
    LineField,
    // Field 1 stays when it is not empty; otherwise the identifier.
    LineFieldWhenPresent,
};

// A value that replaces a whole field of every line (a clock's name or identifier), checked
// once: a comma, quote or control character in it would shift or forge fields, so lines
// that would carry it are refused.
class FieldReplacement {
public:
    FieldReplacement() = default;
    explicit FieldReplacement(QByteArray text)
        : m_text(std::move(text)), m_unsafe(isUnsafeFieldValue(m_text)) {}

    const QByteArray& text() const { return m_text; }
    bool isUnsafe() const { return m_unsafe; }

private:
    QByteArray m_text;
    bool m_unsafe = false;
};

// What the layouts of one destination know beyond the line itself. The writer fills it once
// per destination.
struct LayoutContext {
    explicit LayoutContext(base::LogWriter& log) : m_log(log) {}

    // The slot writes field 12 (notes) in the delimited layouts.
    bool notesEnabled = false;
    // The by-name layout's field 1: the clock's name, IP address or "[NOT SET]".
    FieldReplacement clockName;
    // The queue's field 1 rule and the clock identifier it uses.
    QueueClockField queueClockField = QueueClockField::Identifier;
    FieldReplacement queueIdentifier;
    // RITEQ v2: the employee table with its mapping, loaded for this destination.
    const model::EmployeeCardIndex* employees = nullptr;
    // ADP: the moment the file name was formed, written into every record.
    QDateTime fileTime;
    // Why the destination cannot be written at all (no clock at the export's index, no
    // employee data), filled while the context is prepared.
    RuntimeFailure failure;
    // Why the last refused line was refused, set with the Refused answer.
    QLatin1StringView refusal;
    // The destinations keep the lines they refuse here: the export's, so a device that is
    // cleared loses none, and the archive's, so every clocking exported is accounted for.
    RejectedLines* rejected = nullptr;
    // The file being written, with its folder, named in the reject file.
    QString destination;
    // Offered a turn of the event loop for every line, so a large backlog does not freeze
    // the window; none when null.
    platform::EventTurns* turns = nullptr;

    // One audit line (General Logs, Audit_).
    void writeLog(const QString& text);
    // Answers Refused for `reason`; the layout has logged what it logs.
    LineVerdict refusedFor(QLatin1StringView reason);
    // Logs "Pruning bad transaction - " and the line; the answer for lines refused by the
    // safety checks (unsafe characters, impossible dates) and by the queue's checks.
    LineVerdict refuse(const ClockingLine& line, QLatin1StringView reason);
    // True, with the line logged and refused as by `refuse`, when one of `read` (the fields
    // whose characters the layout copies into its record or reads unchecked) holds a double
    // quote or a control character. Such a character in a field the layout never reads does
    // no harm, so the line is still written there.
    bool refusesUnsafe(const ClockingLine& line, FieldSet read);
    // Logs "Pruning bad transaction" alone; the answer for lines a format's checks refuse.
    LineVerdict prune(QLatin1StringView reason);

private:
    base::LogWriter& m_log;
};

// A layout: from one non-blank clocking line to one record of its file.
using LineLayout = LineVerdict (*)(const ClockingLine& line, LayoutContext& context,
                                   RecordBuffer& out);

// True when a layout writes `line` exactly as it came, as its whole record.
using WritesAsItCame = bool (*)(const ClockingLine& line, const LayoutContext& context);

// Reasons in the reject file for lines refused whatever their format.
inline constexpr QLatin1StringView
    UnsafeClockName("the clock's name or identifier would add fields");
inline constexpr QLatin1StringView UnsafeCharacter("quote or control character");
// A device's value held a comma or a line break, which the line shows as FieldSubstitute.
inline constexpr QLatin1StringView SeparatorInValue("comma or line break inside a value");
// A value held a character the export's code page cannot carry (shown as FieldSubstitute).
inline constexpr QLatin1StringView
    OutsideCodePage("a character the export's code page cannot carry");

// The log line of lines that the shared checks refuse, without the line.
inline const QString PruningBadTransaction = QStringLiteral("Pruning bad transaction");

// Appends every line of `text` through `layout` to `out`, each record followed by CR LF, and
// counts the records in `written`. Every refused line goes to the context's rejected lines
// when it has them.
void layOutText(const ClockingText& text, LineLayout layout, LayoutContext& context,
                RecordBuffer& out, qsizetype& written);

// The records of a layout that writes every line of `text` as it came (`asItCame`), when the
// lines are the text (each followed by CR LF, none blank): the text itself, appended to `out`
// at once, without a look at each line's fields; `written` counts every line. False, with
// nothing written, for any other text, which the layout lays out line by line.
bool appendTextAsItCame(const ClockingText& text, WritesAsItCame asItCame,
                        const LayoutContext& context, RecordBuffer& out, qsizetype& written);

} // namespace kl::exporting
