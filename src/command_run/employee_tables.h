#pragma once

#include <vector>

#include "model/employee_record.h"

namespace kl::command_run {

// The program's employee lists: the one Employee.txt is written from and read into, and the
// one an upload to the rostering service sends.
class EmployeeTables {
public:
    virtual ~EmployeeTables() = default;

    // The employees Employee.txt is written from.
    virtual const std::vector<model::EmployeeRecord>& employees() const = 0;
    // Keeps `employees` as the employee table: as the cloud sent them, or as the template push
    // marked them.
    virtual void keepEmployees(std::vector<model::EmployeeRecord> employees) = 0;
    // Loads the employee file into the employee table and finds which employees have template
    // files (see settings::blnGetEmployeeFile and settings::subCheckEmployeeImages); true when
    // it found template files.
    virtual bool loadEmployeesAndTemplateFiles() = 0;

    // The employees an upload to the rostering service sends, as the conversion below left
    // them.
    virtual const std::vector<model::EmployeeRecord>& cloudUploadEmployees() const = 0;
    // Fills that list from the rostering service's contacts file
    // of the data folder (see settings::blnConvertShiftharborToEmployeeTxt); false, reported
    // as that conversion reports, when it could not.
    virtual bool convertRosteringContacts() = 0;
};

} // namespace kl::command_run
