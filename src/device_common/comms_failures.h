#pragma once

#include <QString>

namespace kl::base {
class ErrorReporter;
}

namespace kl::device_common {

// A run-time failure of the comms procedure `procedure`: reported without a box under
// "<procedure>()" in module "frmComms". Always false, so a caller can `return ...Failure(...)`.
bool handlerFailure(base::ErrorReporter& reporter, const QString& procedure, qint64 number,
                    const QString& description);

// Reports a failure of the per-clock dispatch (module "frmComms"); always false.
bool failClockDispatch(base::ErrorReporter& reporter, qint64 number, const QString& description);

} // namespace kl::device_common
