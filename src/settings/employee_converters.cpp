/*
 * Turns two external employee lists into the employee table and the program folder's Employee.txt.
 * Each converter reads its source through readUploadFileLines, checks and parses every data line
 * into a fresh vector, and only then swaps that vector into app.EmployeeTable. It then calls
 * writeProgramEmployeeFile, which writes one line per accepted employee and maps each employee's
 * region to a clock mask through app.RegionTable. The contacts converter finds its columns by
 * header name, so their order may vary, and it writes its audit to the import log.
 * employeeUploadSource picks the converter from export slot 0's format before returning the upload
 * path.
 */
#include "settings/employee_converters.h"

#include <array>
#include <optional>

#include <QFile>

#include "base/value_helpers.h"
#include "platform/atomic_file.h"
#include "platform/text_lines.h"
#include "settings/clock_names.h"
#include "settings/data_paths.h"
#include "settings/employee_file.h"
#include "settings/reference_lists.h"
#include "settings/template_files.h"
#include "settings/upload_file.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

const QString CloudProgress = QStringLiteral("Tempovant Cloud API");
const QString ContactsFileName = QStringLiteral("contacts.csv");

// A usable mask has 9 characters with "." at index 4, for example "1234.5678".
constexpr qsizetype MaskLength = 9;
constexpr qsizetype MaskDotIndex = 4;
// TC-Employees.txt rows have exactly 4 fields; contacts rows have exactly 11, which is also the
// number of header fields searched.
constexpr qsizetype KronosFieldCount = 4;
constexpr qsizetype ContactsFieldCount = 11;

QString employeeMask(const state::AppContext& app, const QString& region) {
    // Only the first region whose name matches (in any case) decides. If its clock text is
    // malformed, the result is AllClocksAddress even when a later region of that name has a good
    // mask.
    for (const model::RegionRecord& mapping : app.RegionTable) {
        if (mapping.RegionName.compare(region, Qt::CaseInsensitive) != 0)
            continue;
        const QString& mask = mapping.SiteClock;
        if (mask.size() == MaskLength && mask[MaskDotIndex] == QLatin1Char('.'))
            return mask;
        return AllClocksAddress;
    }
    return AllClocksAddress;
}

// Replaces the program folder's Employee.txt with one line per employee that `include`
// accepts, in table order.
template <typename Include>
bool writeProgramEmployeeFile(const state::AppContext& app, Include include) {
    QStringList lines;
    for (const model::EmployeeRecord& employee : app.EmployeeTable) {
        if (include(employee))
            lines.append(employeeMask(app, employee.Region) + QLatin1Char(',') + employee.CardId +
                         QLatin1Char(',') + employee.Name);
    }
    QString failure;
    // Replaced in one step with DataFileMode, so the file holds either the old list or the whole
    // new one.
    return platform::replaceFileAtomically(programFilePath(QStringLiteral("Employee.txt")),
                                           platform::latin1CrlfLines(lines), DataFileMode, failure);
}

void importAudit(state::AppContext& app, const QString& text) {
    app.log.subWriteLog(base::GeneralLogsFolder, base::ImportAuditPrefix, text);
}

// The contacts.csv columns, in the order of this list; every one but the last is required.
enum Column {
    Status,
    FirstName,
    LastName,
    DateOfBirth,
    Mobile,
    PersonalEmail,
    EmployeeID,
    ClockOntoJobs,
    Username,
    Groups,
    Timezone,
    HasMobileAppRights,
    ColumnCount
};
// Equal to 11: Status through Timezone must be found, while HasMobileAppRights may be absent.
constexpr int RequiredColumnCount = HasMobileAppRights;

const std::array<QString, ColumnCount> ColumnNames = {
    QStringLiteral("Status"),     QStringLiteral("FirstName"),
    QStringLiteral("LastName"),   QStringLiteral("DateOfBirth"),
    QStringLiteral("Mobile"),     QStringLiteral("PersonalEmail"),
    QStringLiteral("EmployeeID"), QStringLiteral("ClockOntoJobs"),
    QStringLiteral("Username"),   QStringLiteral("Groups"),
    QStringLiteral("Timezone"),   QStringLiteral("HasMobileAppRights")};

using ColumnPositions = std::array<qsizetype, ColumnCount>;

// Where each column sits among the first 11 header fields; nothing when a required one is
// missing or the header is too short.
std::optional<ColumnPositions> findColumns(const QStringList& header) {
    if (header.size() < ContactsFieldCount)
        return std::nullopt;
    ColumnPositions positions;
    positions.fill(-1);
    // Only the first 11 header fields are searched. A name that appears twice keeps its later
    // position.
    for (qsizetype field = 0; field < ContactsFieldCount; ++field) {
        for (int column = 0; column < ColumnCount; ++column) {
            if (header[field].compare(ColumnNames[column], Qt::CaseInsensitive) == 0)
                positions[column] = field;
        }
    }
    for (int column = 0; column < RequiredColumnCount; ++column) {
        if (positions[column] < 0)
            return std::nullopt;
    }
    return positions;
}

model::EmployeeRecord contactRow(const QStringList& fields, const ColumnPositions& at) {
    model::EmployeeRecord employee;
    // Any Status other than "Active", in any case, marks the employee archived. That keeps it out
    // of Employee.txt but not out of the cloud upload table.
    employee.Archived =
        fields[at[Status]].compare(QLatin1String("Active"), Qt::CaseInsensitive) != 0;
    employee.FirstName = fields[at[FirstName]];
    employee.LastName = fields[at[LastName]];
    employee.Name = employee.FirstName + QLatin1Char(' ') + employee.LastName;
    employee.Birthday = fields[at[DateOfBirth]];
    employee.Mobile = fields[at[Mobile]];
    employee.PersonalEmail = fields[at[PersonalEmail]];
    employee.CardId = fields[at[EmployeeID]];
    employee.UseJobCostingFeature = base::blnStrToBool(fields[at[ClockOntoJobs]]);
    employee.UserName = fields[at[Username]];
    employee.GroupNames = fields[at[Groups]];
    employee.TimeZone = fields[at[Timezone]];
    // With no HasMobileAppRights column, every employee counts as a mobile user.
    employee.IsMobileUser =
        at[HasMobileAppRights] < 0 || base::blnStrToBool(fields[at[HasMobileAppRights]]);
    return employee;
}

} // namespace

bool blnConvertKronosToEmployeeTxt(state::AppContext& app) {
    QStringList lines;
    QString failure;
    const platform::TextReadStatus status = readUploadFileLines(
        app.reporter, dataFilePath(app.settings, QStringLiteral("TC-Employees.txt")), lines,
        failure);
    // Only an unreadable file is reported; a missing or in-use file returns false with no notice.
    if (status == platform::TextReadStatus::Unreadable)
        app.reporter.subLogNotice(failure);
    if (status != platform::TextReadStatus::Read)
        return false;

    std::vector<model::EmployeeRecord> employees;
    employees.reserve(static_cast<size_t>(lines.size()));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        // "123,Ann,Lee,North" is kept, while "12a,Ann,Lee,North" or a line with a fifth field is
        // pruned. A name containing a comma therefore fails the field count.
        if (fields.size() != KronosFieldCount || !base::blnIsNumericText(fields[0])) {
            app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                QStringLiteral("Pruning bad TC-Employees.txt transaction"));
            continue;
        }
        model::EmployeeRecord& employee = employees.emplace_back();
        employee.CardId = fields[0];
        employee.Name = fields[1] + QLatin1Char(' ') + fields[2];
        employee.Region = fields[3];
    }
    app.EmployeeTable = std::move(employees);
    // The filter accepts every employee.
    return writeProgramEmployeeFile(app, [](const model::EmployeeRecord&) { return true; });
}

bool blnConvertShiftharborToEmployeeTxt(state::AppContext& app) {
    state::subShowProgressInfo(app, CloudProgress + QStringLiteral(" - Read employees"), false);
    // The old contacts audit file is deleted before parsing, whatever the outcome.
    QFile::remove(dataFilePath(app.settings, QStringLiteral("Import_contacts_audit.txt")));
    const QString contactsPath = dataFilePath(app.settings, ContactsFileName);
    importAudit(app, QStringLiteral("Start parsing ") + contactsPath);
    // Cleared up front, so any outcome other than a full conversion, including a missing
    // contacts.csv, leaves it empty.
    app.CloudUploadEmployeeTable.clear();

    QStringList lines;
    QString failure;
    switch (readUploadFileLines(app.reporter, contactsPath, lines, failure)) {
    case platform::TextReadStatus::Read:
        break;
    case platform::TextReadStatus::Missing:
        state::subShowProgressInfo(app,
                                   CloudProgress + QStringLiteral(" - Employee file (") +
                                       ContactsFileName + QStringLiteral(") not found"),
                                   false);
        // A missing file is not an error: the result is true and the employee table and
        // Employee.txt are untouched.
        return true;
    case platform::TextReadStatus::Unreadable:
        importAudit(app, failure);
        app.reporter.subLogNotice(failure);
        return false;
    case platform::TextReadStatus::InUse:
        // In use: false, with no audit line and no notice.
        return false;
    }

    // Spreadsheet programs start a UTF-8 export with a byte-order mark.
    static const QString ByteOrderMark = QString::fromLatin1("\xEF\xBB\xBF");
    // An empty file gives an empty header, which findColumns refuses because it splits to one
    // field.
    QString header = lines.isEmpty() ? QString() : lines.front();
    // Matches when the mark's three bytes were read as three separate characters.
    if (header.startsWith(ByteOrderMark))
        header.remove(0, ByteOrderMark.size());
    const std::optional<ColumnPositions> columns = findColumns(header.split(QLatin1Char(',')));
    if (!columns) {
        importAudit(app, QStringLiteral("Bad ") + ContactsFileName +
                             QStringLiteral(" header format: ") + header);
        return false;
    }
    std::vector<model::EmployeeRecord> employees;
    employees.reserve(static_cast<size_t>(lines.size()));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        // The EmployeeID position comes from the header, so the numeric check follows that column
        // wherever it sits.
        if (fields.size() != ContactsFieldCount ||
            !base::blnIsNumericText(fields[(*columns)[EmployeeID]])) {
            importAudit(app, QStringLiteral("Bad ") + ContactsFileName +
                                 QStringLiteral(" record: ") + lines[i]);
            continue;
        }
        employees.push_back(contactRow(fields, *columns));
    }

    // For example, 10 lines with 7 good rows gives "Successfully parsed 7 of 9"; the header is not
    // counted.
    const QString summary = QStringLiteral("Successfully parsed %1 of %2")
                                .arg(static_cast<qint64>(employees.size()))
                                .arg(lines.size() - 1);
    importAudit(app, summary);
    state::subShowProgressInfo(app, CloudProgress + QStringLiteral(" - ") + summary, false);
    app.EmployeeTable = std::move(employees);
    // Only non-archived employees reach Employee.txt, and the cloud table is filled only after
    // that write succeeds.
    if (!writeProgramEmployeeFile(app, [](const model::EmployeeRecord& e) { return !e.Archived; }))
        return false;
    app.CloudUploadEmployeeTable = app.EmployeeTable;
    return true;
}

QString employeeUploadSource(state::AppContext& app) {
    // Only export slot 0's format is consulted; any other format returns the path without
    // converting.
    const QString& format = app.settings.TransFileFormat[0];
    if (format.compare(QLatin1String("KRONOS"), Qt::CaseInsensitive) == 0) {
        blnLoadRegions(app);
        blnConvertKronosToEmployeeTxt(app);
        // Only the TC-Employees.txt branch writes the enrolment confirmation.
        blnExportEnrollmentConfirmation(app, 0);
    } else if (format.compare(QLatin1String("SHIFTHARBOR"), Qt::CaseInsensitive) == 0) {
        blnLoadRegions(app);
        blnConvertShiftharborToEmployeeTxt(app);
    }
    return employeeUploadFilePath(app.settings);
}

} // namespace kl::settings
