#pragma once

#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include "export/line_layout.h"

namespace kl::exporting {

// A file name made of a fixed prefix, the local date and time in a fixed format (none when
// empty) and a fixed suffix.
struct FileNamePattern {
    QLatin1StringView prefix = {};
    QLatin1StringView stamp = {};
    QLatin1StringView suffix = {};

    QString form(const QDateTime& at) const;
};

// One payroll format: how its export file and its archive copy are named, begun and laid
// out. A slot's TransFileFormat picks the row.
struct ExportFormat {
    // The TransFileFormat value, compared without regard to case.
    QLatin1StringView value = {};
    LineLayout exportLayout = nullptr;
    // Whether exportLayout writes a line as it came; a text whose every line it writes so is
    // written whole. Null: every line is laid out.
    WritesAsItCame exportAsItCame = nullptr;
    // Unused for ADP, whose name the ADP layout forms with its own wait.
    FileNamePattern exportName = {};
    // Written when the export file is created; empty for none.
    QLatin1StringView exportFirstLine = {};
    LineLayout archiveLayout = nullptr;
    WritesAsItCame archiveAsItCame = nullptr;
    FileNamePattern archiveName = {};
    QLatin1StringView archiveFirstLine = {};
    // Logged once for each slot of this format, before its lines.
    QLatin1StringView note = {};
    // The by-name layout puts the clock's name in field 1.
    bool needsClockName = false;
    // RITEQ v2 looks the cards up in Employee.txt and employee_mapping.txt.
    bool needsEmployees = false;
    // ADP: name with wait, HEADR first, TRAIL last, never appended to an earlier file.
    bool isAdp = false;
};

// The row of `transFileFormat`; a value no row names is written like "TXT".
const ExportFormat& exportFormatOf(const QString& transFileFormat);

// The TransFileFormat value that switches a slot off.
inline const QString SlotNotUsed = QStringLiteral("-");

} // namespace kl::exporting
