/*
 * Builds the clock-naming and failure lines of the command-line result file and run log from the
 * clock table, looking each clock up by index. A clock with no record gets an empty name in result
 * and run-log lines, while writeNotCarriedOutReason writes nothing for it.
 */
#include "legacy/link/result_lines.h"

#include "legacy/link/link_clock_table.h"
#include "legacy/link/link_services.h"
#include "model/clock_record.h"

namespace kl::legacy::link {

namespace {

QString clockName(const LinkClockTable& clocks, qint32 clockIndex) {
    const model::ClockRecord* clock = clocks.clockAt(clockIndex);
    return clock ? clock->ClockName : QString();
}

} // namespace

void writeClockResultLine(const LinkClockTable& clocks, RunFileLines& files, qint32 clockIndex,
                          const QString& message) {
    // The name is resolved here, then passed to the five-argument writer, which takes files before
    // clocks.
    writeClockResultLine(files, clocks, clockIndex, clockName(clocks, clockIndex), message);
}

QString runLogClockName(const LinkClockTable& clocks, qint32 clockIndex) {
    // The multi-argument arg fills %1 to %3 in one pass, so a clock name holding "%2" is not
    // substituted again; ID 0101, name Gate and info COM1 give "Clock 0101 Gate at COM1".
    return QStringLiteral("Clock %1 %2 at %3")
        .arg(clocks.getClockNetworkID(clockIndex), clockName(clocks, clockIndex),
             clocks.getClockNetworkInfo(clockIndex));
}

QString notCarriedOutReason(const model::ClockRecord& clock, const QString& reason, bool answered) {
    // A family's reason wins over answered; the generic texts only cover its absence.
    if (!reason.isEmpty())
        return reason;
    if (answered)
        return QStringLiteral("the clock answered, but did not carry the command out");
    // Example: TimeoutSeconds 5 gives "no answer, or none that says why, within 5 s".
    return QStringLiteral("no answer, or none that says why, within %1 s")
        .arg(clock.TimeoutSeconds);
}

void writeNotCarriedOutReason(const LinkClockTable& clocks, RunFileLines& files, qint32 clockIndex,
                              const QString& command, const QString& reason, bool answered) {
    const model::ClockRecord* clock = clocks.clockAt(clockIndex);
    // Without a record there is no time-out to quote, so no line is written.
    if (!clock)
        return;
    const QString why = notCarriedOutReason(*clock, reason, answered);
    files.writeClockFailureLine(QStringLiteral("%1: %2 not carried out: %3")
                                    .arg(runLogClockName(clocks, clockIndex), command, why));
}

void writeDoneButFailedReason(const LinkClockTable& clocks, RunFileLines& files, qint32 clockIndex,
                              const QString& command, const QString& reason) {
    files.writeClockFailureLine(QStringLiteral("%1: %2 carried out, but failed: %3")
                                    .arg(runLogClockName(clocks, clockIndex), command, reason));
}

} // namespace kl::legacy::link
