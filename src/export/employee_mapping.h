#pragma once

#include <QString>

#include "model/employee_card_index.h"

namespace kl::state {
struct AppContext;
}

namespace kl::exporting {

// The mapping file in the data folder: card, payroll ID, RITEQ site value per line.
inline const QString EmployeeMappingFileName = QStringLiteral("employee_mapping.txt");

// Reads employee_mapping.txt of the data folder into the loaded employee table: every
// employee's PayrollId and SiteClockMask are cleared first; then each line of exactly three
// fields (and at least 4 characters) gives its payroll ID and site value to the first
// employee with that card, a later line for the same card overwriting an earlier one. Values
// are kept as they stand. The file moves hours between payroll IDs, so it is read only as the
// user's own (platform::readLatin1Lines): never through a link, and never another user's.
// False, with `failure` naming the file and saying why, when it does not exist or was refused
// or cannot be read.
bool blnGetRiteqEmployeeMappingDetails(state::AppContext& app, QString& failure);

// The employees of Employee.txt with the values employee_mapping.txt gives them, indexed by
// card: loaded into app.EmployeeTable by settings::blnGetEmployeeFile and
// blnGetRiteqEmployeeMappingDetails, and kept in app.RiteqEmployees. A site may list tens of
// thousands of employees while a download saves its clockings part by part, so later calls
// answer from that copy, reading neither file, for as long as both stand on disk as they stood
// before that load (same size, times to the nanosecond and identity); a file changed or
// replaced since is read again. Null when either file is missing or cannot be read, with
// `failure` saying why the mapping was not read (empty when Employee.txt was not).
const model::EmployeeCardIndex* loadMappedEmployees(state::AppContext& app, QString& failure);

} // namespace kl::exporting
