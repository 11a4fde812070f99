#pragma once

#include <QString>

#include "export/clocking_save.h"

namespace kl::state {
struct AppContext;
}

namespace kl::legacy::commands {

// Where a clocking download hands the clockings it collected (CR LF separated transaction
// lines). The result says what holds them: the clock may be told to clear its clockings only
// once they are exported.
class ClockingWriters {
public:
    virtual ~ClockingWriters() = default;

    // The integration queue and the payroll export files, then, once they hold the
    // clockings, the dated archive copies (see exporting::saveClockings).
    virtual exporting::ClockingSaveResult saveClockings(state::AppContext& app,
                                                        const QString& text) = 0;
};

// The clocking export subsystem's writers.
class ExportClockingWriters final : public ClockingWriters {
public:
    exporting::ClockingSaveResult saveClockings(state::AppContext& app,
                                                const QString& text) override;
};

// Stands in until the program wires the export writers: every save is reported as not done
// and fails, so no download is ever confirmed to a clock.
class NotBuiltClockingWriters final : public ClockingWriters {
public:
    exporting::ClockingSaveResult saveClockings(state::AppContext& app,
                                                const QString& text) override;
};

} // namespace kl::legacy::commands
