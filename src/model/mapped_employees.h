#pragma once

#include <vector>

#include <QString>

#include "model/employee_card_index.h"
#include "model/employee_record.h"
#include "platform/file_stamp.h"

namespace kl::model {

// An employee table with the payroll IDs and site values of an employee mapping, indexed by
// card, and the files it was loaded from as they stood just before: whoever loaded it may use
// it again for as long as both files keep those stamps. It stays where it was made, as its
// index points into its own table.
struct MappedEmployees {
    MappedEmployees() = default;
    MappedEmployees(const MappedEmployees&) = delete;
    MappedEmployees& operator=(const MappedEmployees&) = delete;

    bool loaded = false;
    QString employeePath;
    QString mappingPath;
    platform::FileStamp employeeFile;
    platform::FileStamp mappingFile;
    std::vector<EmployeeRecord> employees;
    EmployeeCardIndex index;
};

} // namespace kl::model
