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

} // namespace kl::legacy::link
