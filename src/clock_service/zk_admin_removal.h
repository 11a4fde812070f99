#pragma once

namespace kl::state {
struct AppContext;
}
namespace kl::devices::zk {
class ZkSdkInterface;
}
namespace kl::model {
struct ClockRecord;
}

namespace kl::clock_service {

// "Remove all admin users" of a ZKTeco clock: after the warning, connects to the window's copy
// `clock` (its IP address, port 4370) through `zkClock` and makes every administrator a common
// user. Success is the removal's own answer, not the connection's: a clock that takes the
// connection but refuses the removal is reported as unchanged. The progress lines name
// `clock`; the session is closed afterwards so the clock is not left locked. Without a client
// (`zkClock` null) nothing can be removed and the failure box says so. True when removed.
bool cmdRemoveZKAdmin(state::AppContext& app, devices::zk::ZkSdkInterface* zkClock,
                      const model::ClockRecord& clock);

} // namespace kl::clock_service
