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

QString notCarriedOutReason(const model::ClockRecord& clock, const QString& reason, bool answered) {
    if (!reason.isEmpty())
        return reason;
    if (answered)
        return QStringLiteral("the clock answered, but did not carry the command out");
    return QStringLiteral("no answer, or none that says why, within %1 s")
        .arg(clock.TimeoutSeconds);
}

void writeNotCarriedOutReason(state::AppContext& app, legacy::link::LinkServices& services,
                              qint32 clockIndex, const QString& command, const QString& reason,
                              bool answered) {
    legacy::link::ClockTableLink clocks(app);
    const model::ClockRecord* clock = model::findClock(app.ClockTable, clockIndex);
    if (!clock)
        return;
    const QString why = notCarriedOutReason(*clock, reason, answered);
    services.subWriteRunLogLine(QStringLiteral("Clock %1 %2 at %3: %4 not carried out: %5")
                                    .arg(clocks.getClockNetworkID(clockIndex), clock->ClockName,
                                         clocks.getClockNetworkInfo(clockIndex), command, why));
}

} // namespace kl::legacy::link
