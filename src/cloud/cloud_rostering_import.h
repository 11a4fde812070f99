#pragma once

#include "cloud/cloud_call.h"

namespace kl::cloud {

// Asks the rostering service's contact import how many employees one page may hold; true, with
// `pageSize` set, when the answer's header X-Page-Size reads as a whole number above 0.
bool blnAPIv1GetEmployeesPageSize(CloudCall& call, qint32& pageSize);

// Sends the cloud upload's employee table to the rostering service's contact import, `pageSize`
// employees a page (each answer may change the size of the next page). Every result row the
// service returns goes into call.tables.CloudEmployeeTable and, while the audit log is on, as
// a line into the data folder's Import_contacts_audit.txt (owner-only, since it names
// employees). True when every employee was sent and every answer read.
bool blnAPIv1ImportEmployees(CloudCall& call, qint32 pageSize);

} // namespace kl::cloud
