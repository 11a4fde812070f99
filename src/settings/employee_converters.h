#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// The employee lists of two payroll and rostering systems, turned into the employee table
// and into the program folder's Employee.txt ("<mask>,<card>,<name>" per employee), which the
// employee uploads read when export slot 0 uses the format "KRONOS" or "SHIFTHARBOR". Each
// employee goes to the clock of its region through the region table (load it first with
// blnLoadRegions): the first region of that name, without regard to case, gives the mask
// when its clock text is 9 characters with "." as the fifth; otherwise "****.****".
//
// Both parse the whole source first and touch the employee table and Employee.txt only after
// a successful parse; Employee.txt is then replaced in one step (a temporary file renamed
// over it), so a failed conversion never leaves a cut or empty employee list behind.

// TC-Employees.txt in the data folder: a header line, then "<number>,<name>,<name>,<region>".
// A line of another shape, or whose number is not numeric, is skipped with the audit line
// "Pruning bad TC-Employees.txt transaction". True when Employee.txt was rewritten; false when
// TC-Employees.txt is missing, in use or unreadable, or Employee.txt cannot be written.
bool blnConvertKronosToEmployeeTxt(state::AppContext& app);

// contacts.csv in the data folder, the rostering service's export: a header naming its 11
// columns (any order, any case), then rows of exactly 11 fields with a numeric EmployeeID.
// Writes its audit to the "Import_Audit_" log and progress lines to the dashboard; deletes
// the data folder's Import_contacts_audit.txt. Employee.txt gets every employee whose Status
// is "Active"; app.CloudUploadEmployeeTable gets them all. True when contacts.csv is missing
// (nothing changes) or was converted; false when its header is bad (audit line
// "Bad contacts.csv header format: <header>"; the employee table and Employee.txt stay as
// they were), when it cannot be read, or when Employee.txt cannot be written.
bool blnConvertShiftharborToEmployeeTxt(state::AppContext& app);

// The Employee.txt that an employee upload sends, made ready for it: with export slot 0 in
// the format "KRONOS" or "SHIFTHARBOR" (any case) the region table is loaded and the payroll
// or rostering list converted into the program folder's Employee.txt first (KRONOS also
// writes the enrolment confirmation), at every call; the converters' results are not used.
QString employeeUploadSource(state::AppContext& app);

} // namespace kl::settings
