#pragma once

#include <vector>

#include "devices/face_terminal/face_device_reads.h"
#include "devices/face_terminal/face_request.h"
#include "model/employee_record.h"

namespace kl::devices::face_terminal {

// The persons the terminal holds (CardId its "id", Name its "name"), read in pages of 100 on
// the settings port with "Page p of m" and "Collated n Employees" lines. A page that fails or
// comes back empty before the reported total is reached is asked for at most three times.
// False when the read did not reach the total (a first page that never came included) or a
// page carries no total; true when it did, or when STOP ended it.
bool blnUface_GetEmployees(FaceCall& call, std::vector<model::EmployeeRecord>& persons);

// POST /person/update or /person/create with the record as the "person" text; an empty Name
// goes, and is kept, as "Anonymous". True when the terminal answered 200 with "success" true
// (result text: its "msg").
bool blnUface_Update_Employee(FaceCall& call, model::EmployeeRecord& employee);
bool blnUface_Create_Employee(FaceCall& call, model::EmployeeRecord& employee);

// Sends every record of `list`: those marked "U" as updates, the rest as creates, with
// "Update i of n" or "Create i of n" after each accepted one. `refused` counts the others.
// Leaves the list after a refusal while STOP is requested.
void blnUface_PostEmployees(FaceCall& call, std::vector<model::EmployeeRecord>& list,
                            qsizetype& refused);

// The terminal takes one person a request, so the repeat schedule sends it a long list this
// many at a time, one part a visit, and serves the other clocks between the parts.
constexpr qsizetype SchedulePartPersons = 500;

// Brings the terminal's persons in line with `employees` (from blnBuildClockEmployees):
// polls, reads the persons when the terminal reports some, marks each employee ("U" a person
// with its CardId and another name, "S" the same name, "" none), updates the changed and
// creates the new ones. Persons of no employee stay. True with "Upload Complete" when every
// request was accepted; false with the reason when the poll or the person read failed (then
// nothing is sent), when the terminal refused some, when the list is empty, and, with an empty
// result text, when STOP ended the run.
//
// With a `partLimit` above 0, at most that many employees are sent (updates first): when more
// were to be sent, the call is marked unfinished and says how many are left; the next call,
// which reads the terminal's persons again, goes on with them.
bool blnUface_UploadEmployees(FaceCall& call, UfaceReads& reads,
                              std::vector<model::EmployeeRecord>& employees,
                              qsizetype partLimit = 0);

// The marking step: for each person in order, the first employee with the person's CardId
// (compared exactly) is marked "U" or "S" by its Name (compared exactly); when several persons
// share an id, the last of them decides.
void markEmployees(std::vector<model::EmployeeRecord>& employees,
                   const std::vector<model::EmployeeRecord>& persons);

} // namespace kl::devices::face_terminal
