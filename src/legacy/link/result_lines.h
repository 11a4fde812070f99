#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}
namespace kl::legacy::link {
class LinkServices;
}

namespace kl::legacy::link {

// Writes one line about the clock at `clockIndex` to the command-line result file: today as
// "ddMMyyyy", the time as "HH:mm:ss", the clock's address, its name, its connection text and
// `message`.
void writeClockResultLine(state::AppContext& app, legacy::link::LinkServices& services,
                          qint32 clockIndex, const QString& message);

// Writes why the clock at `clockIndex` did not carry out `command` to the command-line run
// log (ERROR.TXT), naming the clock by its address, name and connection text: the result
// file says only "FAILED!", and a wrong address must not look like a clock that is off.
// `reason` is the family's; without one, the line says the clock gave none within its reply
// time-out.
void writeNotCarriedOutReason(state::AppContext& app, legacy::link::LinkServices& services,
                              qint32 clockIndex, const QString& command, const QString& reason);

} // namespace kl::legacy::link
