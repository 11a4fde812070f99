/*
 * Loads the employee list file into app.EmployeeTable in one of two ways. blnGetEmployeeFile
 * splits each line at every comma. blnGetEmployeeDetailsFrom instead takes a fixed nine-character
 * mask from the start of the line, cuts the card and name at the commas that follow, and counts
 * each card's template files. Both clear the table first, read the lines through
 * readEmployeeLines, log any skipped line through auditSkippedLine and carry on with the rest. The
 * path helpers pick the data folder's file, or the program folder's file for two export formats of
 * slot 0.
 */
#include "settings/employee_file.h"

#include "base/error_numbers.h"
#include "platform/text_lines.h"
#include "settings/bio_file_names.h"
#include "settings/data_paths.h"
#include "settings/upload_file.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// Width of the mask field at the start of a line; the card starts one character past it, after the
// separating comma.
constexpr qsizetype KeyLength = 9;
// A line of exactly 10 characters holds the mask and its comma but no card, so the comma search
// from index 10 finds nothing and the line is skipped with an audit entry.
constexpr qsizetype MinimumDetailsLine = 10;

void auditSkippedLine(state::AppContext& app, qsizetype lineIndex, const QString& why) {
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                        QStringLiteral("Employee.txt line %1 skipped: %2")
                            .arg(QString::number(lineIndex + 1), why));
}

// A missing file means no employees; one that is refused (a link, no plain file) or cannot be
// read is reported too, so the user learns why no employee was sent.
bool readEmployeeLines(state::AppContext& app, const QString& path, QStringList& lines) {
    QString failure;
    switch (readUploadFileLines(app.reporter, path, lines, failure)) {
    case platform::TextReadStatus::Read:
        return true;
    // Only an unreadable file raises an error report, carrying the reader's failure text; a
    // missing or in-use file returns false without one.
    case platform::TextReadStatus::Unreadable:
        app.reporter.subReportError(false, QStringLiteral("basThisApp"),
                                    QStringLiteral("blnGetEmployeeFile()"), QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
        return false;
    case platform::TextReadStatus::Missing:
    case platform::TextReadStatus::InUse:
        return false;
    }
    return false;
}

} // namespace

QString employeeFilePath(const model::SettingsRecord& settings) {
    return dataFilePath(settings, QStringLiteral("Employee.txt"));
}

QString employeeUploadFilePath(const model::SettingsRecord& settings) {
    // Only slot 0's format decides, and the comparison is case-sensitive, so a lower-case format
    // falls through to the data folder's file.
    const QString& format = settings.TransFileFormat[0];
    if (format == QLatin1String("KRONOS") || format == QLatin1String("SHIFTHARBOR"))
        return programFilePath(QStringLiteral("Employee.txt"));
    return employeeFilePath(settings);
}

bool blnGetEmployeeFile(state::AppContext& app) {
    // Cleared before reading, so a failed read leaves an empty table rather than the previous
    // list.
    app.EmployeeTable.clear();
    QStringList lines;
    if (!readEmployeeLines(app, employeeFilePath(app.settings), lines))
        return false;
    // The line count is an upper bound, since empty and short lines add no record.
    app.EmployeeTable.reserve(static_cast<size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QStringList fields = lines[i].split(QLatin1Char(','));
        // For example, "0001.0001,123" has two fields and is skipped; "0001.0001,123,Ann,Hi,x" has
        // five fields and is kept without a message, because only a line of exactly four fields
        // sets one.
        if (fields.size() < 3) {
            auditSkippedLine(app, i, QStringLiteral("it has no card number and name fields"));
            continue;
        }
        model::EmployeeRecord& employee = app.EmployeeTable.emplace_back();
        employee.SiteClockMask = fields[0];
        employee.CardId = fields[1];
        employee.Name = fields[2];
        if (fields.size() == 4)
            employee.Message = fields[3];
    }
    return true;
}

bool blnGetEmployeeDetails(state::AppContext& app) {
    return blnGetEmployeeDetailsFrom(app, employeeFilePath(app.settings));
}

bool blnGetEmployeeDetailsFrom(state::AppContext& app, const QString& path) {
    // Relists the template file names first, so ImageCount counts the files present now.
    blnGetAllBioFileNames(app);
    app.EmployeeTable.clear();
    QStringList lines;
    if (!readEmployeeLines(app, path, lines))
        return false;
    // Built once from the fresh list and then looked up per card.
    const BioFileIndex templates(app.BioFileNames);
    app.EmployeeTable.reserve(static_cast<size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.size() < MinimumDetailsLine)
            continue;
        // The search starts at index 10, so a comma inside the first nine characters is never
        // taken as the card's end; for "0001.0001,12345,Ann Lee", cardEnd is 15 and the card is
        // mid(10, 5) = "12345".
        const qsizetype cardEnd = line.indexOf(QLatin1Char(','), KeyLength + 1);
        if (cardEnd < 0) {
            auditSkippedLine(app, i, QStringLiteral("no comma after the card number"));
            continue;
        }
        // A result of -1 makes the name run to the end of the line; in the example above no
        // further comma exists, so the name is "Ann Lee".
        const qsizetype nameEnd = line.indexOf(QLatin1Char(','), cardEnd + 1);
        model::EmployeeRecord& employee = app.EmployeeTable.emplace_back();
        // ListIndex is the record's position in the table, which differs from the line index once
        // any line has been skipped.
        employee.ListIndex = static_cast<qint32>(app.EmployeeTable.size() - 1);
        employee.SiteClockMask = line.left(KeyLength);
        employee.CardId = line.mid(KeyLength + 1, cardEnd - KeyLength - 1);
        employee.Name = line.mid(cardEnd + 1, nameEnd < 0 ? -1 : nameEnd - cardEnd - 1);
        employee.ImageCount = static_cast<qint32>(templates.namesOf(employee.CardId).size());
    }
    return true;
}

} // namespace kl::settings
