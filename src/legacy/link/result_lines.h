#pragma once

#include <QString>

namespace kl::app {
struct AppContext;
}
namespace kl::legacy::link {
class LinkServices;
}

namespace kl::comms {

// Writes one line about the clock at `clockIndex` to the command-line result file: today as
// "ddMMyyyy", the time as "HH:mm:ss", the clock's address, its name, its connection text and
// `message`.
void writeClockResultLine(app::AppContext& app, legacy::link::LinkServices& services,
                          qint32 clockIndex, const QString& message);

} // namespace kl::comms
