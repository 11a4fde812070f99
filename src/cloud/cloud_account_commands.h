#pragma once

#include "cloud/cloud_call.h"

namespace kl::cloud {

// Command 0, the status poll: clears the comms engine's poll flags, asks the account's status
// and, for a status 200, finds clockings pending and adds the note "User Record(s) Available"
// for each "PendingClockingRecords" member that is not 0, or sets the result to "No tasks
// pending" when it is still empty. False for any other status.
bool runStatusPoll(CloudCall& call);

// Asks the account's status for the number of clockings waiting ("PendingClockingRecords").
// False when no answer 200 came or the reply holds no single whole number for it.
bool readPendingClockingRecords(CloudCall& call, qint64& count);

// Command 100, the subscription check. Version 1 asks the caller's address (when given) or
// the account's subscription resource, reads the answer into the records and adds a note by
// its status; true whenever an answer came, and an empty answer writes the failure to the
// audit log. Version 2 runs the version-2 subscription request with the caller's address.
bool runSubscriptionCheck(CloudCall& call);

} // namespace kl::cloud
