#pragma once

#include "model/employee_record.h"

namespace kl::command_run {

// The one employee profile in transfer to or from a clock, which the employee windows show
// after the command.
class EmployeeInTransfer {
public:
    virtual ~EmployeeInTransfer() = default;

    virtual const model::EmployeeRecord& employee() const = 0;
    // Keeps `employee`, as a command read or filled it, as the profile in transfer.
    virtual void keepEmployee(model::EmployeeRecord employee) = 0;
};

} // namespace kl::command_run
