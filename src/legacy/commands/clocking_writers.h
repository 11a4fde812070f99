#pragma once

#include <memory>

#include <QList>

#include "device_common/clocking_sink.h"

namespace kl::state {
struct AppContext;
}
namespace kl::model {
struct ClockRecord;
}

namespace kl::legacy::commands {

// Where a clocking download hands the clockings it collected: all of them as one block, known
// by their lines as received. The clock may be told to let them go only once they are saved.
class ClockingWriters {
public:
    virtual ~ClockingWriters() = default;

    // Starts a download from `clock` and saves its block: the export files with the clock's
    // pending record (when `clears`, the clock forgets the clockings at the end transaction),
    // then the dated archive copies. Clockings an earlier download saved are left out.
    virtual device_common::SinkResult save(state::AppContext& app, const model::ClockRecord& clock,
                                           bool clears,
                                           const QList<device_common::SinkRecord>& block) = 0;
};

// The clocking sink, one for each download.
class ExportClockingWriters final : public ClockingWriters {
public:
    device_common::SinkResult save(state::AppContext& app, const model::ClockRecord& clock,
                                   bool clears,
                                   const QList<device_common::SinkRecord>& block) override;

private:
    std::unique_ptr<device_common::ClockingSink> m_sink;
};

// Stands in until the program wires the export writers: every save is reported as not done
// and fails, so no download is ever confirmed to a clock.
class NotBuiltClockingWriters final : public ClockingWriters {
public:
    device_common::SinkResult save(state::AppContext& app, const model::ClockRecord& clock,
                                   bool clears,
                                   const QList<device_common::SinkRecord>& block) override;
};

} // namespace kl::legacy::commands
