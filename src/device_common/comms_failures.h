#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::device_common {

// A run-time failure of the comms procedure `procedure`: reported without a box under
// "<procedure>()" in module "frmComms". Always false, so a caller can `return ...Failure(...)`.
bool handlerFailure(state::AppContext& app, const QString& procedure, qint64 number,
                    const QString& description);

// Reports a failure of the per-clock dispatch (module "frmComms"); always false.
bool failClockDispatch(state::AppContext& app, qint64 number, const QString& description);

} // namespace kl::device_common
