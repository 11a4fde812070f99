#include "legacy/link/result_lines.h"

#include "legacy/link/clock_table_link.h"
#include "legacy/link/link_services.h"
#include "state/app_context.h"

namespace kl::legacy::link {

void writeClockResultLine(state::AppContext& app, legacy::link::LinkServices& services,
                          qint32 clockIndex, const QString& message) {
    legacy::link::ClockTableLink clocks(app);
    const model::ClockRecord* clock = model::findClock(app.ClockTable, clockIndex);
    legacy::link::writeClockResultLine(services, clocks, clockIndex,
                                       clock ? clock->ClockName : QString(), message);
}

} // namespace kl::legacy::link
