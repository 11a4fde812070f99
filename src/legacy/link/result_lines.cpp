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

QString runLogClockName(state::AppContext& app, qint32 clockIndex) {
    legacy::link::ClockTableLink clocks(app);
    const model::ClockRecord* clock = model::findClock(app.ClockTable, clockIndex);
    return QStringLiteral("Clock %1 %2 at %3")
        .arg(clocks.getClockNetworkID(clockIndex), clock ? clock->ClockName : QString(),
             clocks.getClockNetworkInfo(clockIndex));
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
    const model::ClockRecord* clock = model::findClock(app.ClockTable, clockIndex);
    if (!clock)
        return;
    const QString why = notCarriedOutReason(*clock, reason, answered);
    services.subWriteRunLogLine(QStringLiteral("%1: %2 not carried out: %3")
                                    .arg(runLogClockName(app, clockIndex), command, why));
}

} // namespace kl::legacy::link
