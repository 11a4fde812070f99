#pragma once

#include <vector>

#include <QString>

#include "devices/r7/r7_request.h"
#include "model/data_records.h"
#include "model/employee_record.h"

namespace kl::model {
struct R7PollResult;
} // namespace kl::model
namespace kl::devices::r7 {

// GET /API/Employees?Limit=<page size>&Page=<n> from page 1 until the clock answers 410 (the
// end of its list) or a 200 without a body: CardId, FirstName, LastName and Message of each
// element of "Employees". The page total of the progress lines ("Page i of n") comes from the
// poll's NumberOfEmployees; "Collated <count> Employee(s)" ends a read that STOP did not end.
// False, with the reason in the result text, when the page size is refused (no request goes
// out), a page is refused or unanswered, or a reply is not JSON; the list then holds what
// the earlier pages gave. A 200 without "Employees" ends the list.
bool blnR7GetEmployees(R7Call& call, std::vector<model::EmployeeRecord>& employees,
                       const model::R7PollResult& poll);

// GET /API/Jobs in the same way: JobNumber, Name, ActivityLevel (a 16-bit whole number, as number
// or text; anything else is a fault that ends the read with False) and
// TriggerNext of each element of "Jobs".
bool blnR7GetJobs(R7Call& call, std::vector<model::JobRecord>& jobs,
                  const model::R7PollResult& poll);

// GET /API/Employees?CardID=<cardId>&blnBioTemplates=<True|False>. A 200 JSON reply fills
// the employee's CardId, FirstName, LastName, Pin, Message, SpecialUser (when sent) and
// Ansi378PlusCount (its "RegisteredFingers") and learns the template type "ANSI378+".
// With templates the six template slots are emptied and take the reply's "BioTemplates"
// images in order (beyond six they are dropped and logged), and the template is learned available.
// With `saveProfile` the whole reply, encrypted, becomes <data>/BioImages/<cardId>_ANSI378+.tem
// (the requested card, which must be a safe file name), and LastModifiedBiometrics of [DATA]
// gets the time of the save. False, with the reason, for a refusal, no answer or a reply that
// is not JSON (the employee is then left as it was), and for a profile that was not saved.
bool blnR7GetEmployeeProfile(R7Call& call, model::EmployeeRecord& employee, const QString& cardId,
                             bool withTemplates, bool saveProfile);

} // namespace kl::devices::r7
