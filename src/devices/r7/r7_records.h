#pragma once

#include <QString>

#include "devices/r7/r7_request.h"

namespace kl::devices::r7 {

// Removals of records on the clock and the answers to its biometric requests: one request
// each, with Content-Type "application/json" and the Authorization header and no body. Every
// value is percent-encoded into the query. Each is true only when the clock answered 200, or
// 410 for a removal (the record is already gone); false, with the reason in the result text,
// for any other answer, no answer, or a request that would name no record (an empty key:
// nothing is sent then).

// DELETE /API/Jobs?JobID=<jobId>, with "&ActivityLevel=<level>" when the level is above 0.
// An empty job number sends nothing: "?ActivityLevel=1" alone would remove every job of the
// level.
bool blnR7DeleteJob(R7Call& call, const QString& jobId, qint32 activityLevel);

// DELETE /API/Employees?CardID=<card>&BioTemplates=<True|False>.
bool blnR7DeleteEmployee(R7Call& call, const QString& cardId, bool withTemplates);

// POST /API/UserNotRequired?CardID=<card>: the employee the clock just registered is not
// wanted.
bool blnR7PostUserNotRequired(R7Call& call, const QString& cardId);

// POST /API/UserNotAvailable?CardID=<card>: the profile the clock asked for is not here.
bool blnR7PostUserNotAvailable(R7Call& call, const QString& cardId);

// DELETE /API/Finger?CardID=<card>: the employee's finger templates.
bool blnR7DeleteFinger(R7Call& call, const QString& cardId);

} // namespace kl::devices::r7
