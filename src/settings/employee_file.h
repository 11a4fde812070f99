#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::model {
struct SettingsRecord;
} // namespace kl::model
namespace kl::settings {

// Employee.txt: one employee per line, "<clock address or ****.****>,<card>,<name>" and an
// optional ",<message>"; Latin-1, CR LF, no header, no quoting.

// Employee.txt in the data folder.
QString employeeFilePath(const model::SettingsRecord& settings);

// The Employee.txt that the employee uploads send: the program folder's, which the import
// converters write, when export slot 0 has the format "KRONOS" or "SHIFTHARBOR"; else the
// data folder's.
QString employeeUploadFilePath(const model::SettingsRecord& settings);

// Rebuilds app.EmployeeTable (EmployeeCount is its size) from the data folder's Employee.txt,
// splitting each line at every ",": mask, card and name from fields 1 to 3, the message from
// field 4 when the line has exactly four fields. Empty lines are skipped; a line with fewer
// than three fields is skipped with an audit line, and the load goes on. Nothing is trimmed.
// True when the file was read; false when it is missing, in use or unreadable (the table is
// then empty), without a report.
bool blnGetEmployeeFile(state::AppContext& app);

// Rebuilds app.EmployeeTable from the same file by position: mask = characters 1 to 9,
// card = from character 11 to the next ",", name = from there to the next "," or the end;
// ListIndex is the record's index and ImageCount the number of the card's template files
// (listed afresh into app.BioFileNames). Lines shorter than 10 characters are skipped; a
// line without the comma after its card is skipped with an audit line. True when the file
// was read; a missing, locked or unreadable file leaves the table empty and gives false.
bool blnGetEmployeeDetails(state::AppContext& app);
// The same from the employee file at `path`.
bool blnGetEmployeeDetailsFrom(state::AppContext& app, const QString& path);

} // namespace kl::settings
