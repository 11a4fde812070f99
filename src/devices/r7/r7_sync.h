#pragma once

#include <vector>

#include "devices/r7/r7_request.h"
#include "model/data_records.h"
#include "model/employee_record.h"

namespace kl::devices::r7 {

// Brings the clock's employees in line with `local` (from blnBuildClockEmployees): polls, reads
// the clock's list when the poll reports employees, marks every record (Status: "" new, "U"
// changed in FirstName, LastName or Message, "S" the same; clock records absent locally are
// removed), posts the new and changed ones in pages and removes the others one by one
// ("Removing <k> Employees...", "Remove <i> of <k>"), then "Upload Complete". Keys compare
// exactly: a clock's "00123" is not the local 123. True when every step succeeded; false with
// the failing step's reason (a failed removal after the others were tried), and false with an
// empty result text when STOP ended it.
bool blnR7UploadEmployees(R7Call& call, std::vector<model::EmployeeRecord>& local);

// The same for jobs (from blnBuildClockJobs), keyed by JobNumber with Name compared; the
// clock's jobs are read whatever its employee count, and removals name activity level 1.
bool blnR7UploadJobs(R7Call& call, std::vector<model::JobRecord>& local);

} // namespace kl::devices::r7
