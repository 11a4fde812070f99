/*
 * Gives the loaded employees the payroll ID and site value from the mapping file, and keeps an
 * indexed set of mapped employees so that repeated calls need not read either file again.
 * blnGetRiteqEmployeeMappingDetails writes straight into app.EmployeeTable. loadMappedEmployees
 * first reloads that table through settings::blnGetEmployeeFile, then maps it, then stores it in
 * app.RiteqEmployees with its card index and both files' stamps.
 */
#include "export/employee_mapping.h"

#include <QStringList>

#include "model/employee_record.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "settings/employee_file.h"
#include "state/app_context.h"

namespace kl::exporting {

namespace {

// A file missing now never matches, so the caller reloads, and that reload fails. The paths are
// compared too, so a changed data folder reloads even when its files' stamps agree.
bool standsAsLoaded(const model::MappedEmployees& loaded, const QString& employeePath,
                    const platform::FileStamp& employeeFile, const QString& mappingPath,
                    const platform::FileStamp& mappingFile) {
    return loaded.loaded && employeeFile.exists && mappingFile.exists &&
           loaded.employeePath == employeePath && loaded.employeeFile == employeeFile &&
           loaded.mappingPath == mappingPath && loaded.mappingFile == mappingFile;
}

} // namespace

bool blnGetRiteqEmployeeMappingDetails(state::AppContext& app, QString& failure) {
    // Cleared first, so an employee with no line in the file ends with empty values rather than
    // those of an earlier read, and so does every employee when the file cannot be read.
    for (model::EmployeeRecord& employee : app.EmployeeTable) {
        employee.PayrollId.clear();
        employee.SiteClockMask.clear();
    }
    QStringList lines;
    const QString path = settings::dataFilePath(app.settings, EmployeeMappingFileName);
    if (platform::readLatin1Lines(path, lines, failure) != platform::TextReadStatus::Read)
        return false;
    model::EmployeeCardIndex index;
    index.build(app.EmployeeTable);
    for (const QString& line : lines) {
        const QStringList columns = line.split(QLatin1Char(','));
        // Three columns need two commas, so ",,x" has three columns but only 3 characters and is
        // skipped, while "7,P,1" is taken; a line with a fourth column is skipped whole.
        if (line.size() < 4 || columns.size() != 3)
            continue;
        const qsizetype employee = index.firstIndexOf(columns[0]);
        if (employee < 0)
            continue;
        app.EmployeeTable[size_t(employee)].PayrollId = columns[1];
        app.EmployeeTable[size_t(employee)].SiteClockMask = columns[2];
    }
    return true;
}

const model::EmployeeCardIndex* loadMappedEmployees(state::AppContext& app, QString& failure) {
    model::MappedEmployees& loaded = app.RiteqEmployees;
    // Stamped before the files are read: a change while they are read shows at the next call.
    const QString employeePath = settings::employeeFilePath(app.settings);
    const QString mappingPath = settings::dataFilePath(app.settings, EmployeeMappingFileName);
    const platform::FileStamp employeeFile = platform::fileStampAt(employeePath);
    const platform::FileStamp mappingFile = platform::fileStampAt(mappingPath);
    if (standsAsLoaded(loaded, employeePath, employeeFile, mappingPath, mappingFile))
        return &loaded.index;

    // Emptied before reading, so a failed read leaves no earlier set marked loaded and the index
    // built over nothing; the next call tries again.
    loaded.loaded = false;
    loaded.employees.clear();
    loaded.index.build(loaded.employees);
    if (!settings::blnGetEmployeeFile(app) || !blnGetRiteqEmployeeMappingDetails(app, failure))
        return nullptr;
    loaded.employees = app.EmployeeTable;
    loaded.index.build(loaded.employees);
    // The stamps stored are the ones taken before reading, so a change made during the read fails
    // the comparison at the next call.
    loaded.employeePath = employeePath;
    loaded.mappingPath = mappingPath;
    loaded.employeeFile = employeeFile;
    loaded.mappingFile = mappingFile;
    loaded.loaded = true;
    return &loaded.index;
}

} // namespace kl::exporting
