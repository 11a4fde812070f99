#pragma once

#include <QString>

namespace kl::model {
struct ClockRecord;
}

namespace kl::legacy::link {

class LinkClockTable;
class RunFileLines;

// Writes one line about the clock at `clockIndex` of `clocks` to the command-line result file:
// today as "ddMMyyyy", the time as "HH:mm:ss", the clock's address, its name, its connection
// text and `message`.
void writeClockResultLine(const LinkClockTable& clocks, RunFileLines& files, qint32 clockIndex,
                          const QString& message);

// How a run-log line names the clock at `clockIndex`: "Clock <address> <name> at <connection>".
QString runLogClockName(const LinkClockTable& clocks, qint32 clockIndex);

// Why `clock` did not carry a command out: the family's `reason`; without one, that the clock
// answered but did not carry it out when it `answered`, else that it gave no answer that says
// why within its reply time-out.
QString notCarriedOutReason(const model::ClockRecord& clock, const QString& reason,
                            bool answered = false);

// Writes why the clock at `clockIndex` did not carry out `command` to the command-line run
// log (ERROR.TXT), naming the clock by its address, name and connection text: the result
// file says only "FAILED!", and a wrong address must not look like a clock that is off.
// `reason` is the family's; without one, the line says the clock gave none within its reply
// time-out.
void writeNotCarriedOutReason(const LinkClockTable& clocks, RunFileLines& files, qint32 clockIndex,
                              const QString& command, const QString& reason, bool answered = false);

// Writes, as writeNotCarriedOutReason does, why a command the clock at `clockIndex` carried out
// failed all the same (a download's archive copy, say), as `reason` says.
void writeDoneButFailedReason(const LinkClockTable& clocks, RunFileLines& files, qint32 clockIndex,
                              const QString& command, const QString& reason);

} // namespace kl::legacy::link
