#pragma once

namespace kl::external_db {

// What one call of a batch sender (the Oracle loader, the cloud push) did.
enum class LoadOutcome {
    BatchStored, // a batch was answered and clockings remain
    AllStored,   // no clocking is left
    NotSent,     // the connection did not open: nothing was sent
    Failed,      // the batch was not answered usably: every clocking stays pending
    Refused,     // the settings forbid sending: nothing can be sent until they change
};

} // namespace kl::external_db
