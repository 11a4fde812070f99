#pragma once

#include <QString>

#include "cloud/cloud_call.h"

namespace kl::cloud {

// Reads the account reply `reply` (a "Status" and an "Organisation" object) into `status` and
// `organisation`, both set to their defaults first. A reply with an "Organisation" counts as
// status 200, whatever its "Status" says. A reply that is not JSON leaves the defaults; a
// number too large for its field ends the reading there, keeping what was read. Shows and
// logs nothing.
void subDeconstructSubscription(const QString& reply, ApiStatusRecord& status,
                                CloudOrganisationRecord& organisation);

// Asks the version-2 service for the account's subscription: at `host` when it is not empty,
// else at APIEndPointURL (its scheme, host and port; the path is the service's own). True when
// an answer came and was read as JSON, whatever its status, with the records filled (absent
// members read as empty text, 0 or false) and the result text extended by status: 200
// "Subscription OK", 401 the service's information, 503 the trading name, the information
// and the expiry as dd/mm/yyyy on three lines. False, the records kept, when no connection
// could be made (result "ConnectFailReason: " and the reason number), the address is not
// https, or no answer came (result the failure); false with the records at their defaults
// for an answer that is not JSON; false with `call.runError` set for a number too large for
// its field.
bool blnAPIGetSubscription(CloudCall& call, const QString& host);

} // namespace kl::cloud
