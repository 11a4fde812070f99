#pragma once

#include <QString>

namespace kl::comms {

// How a clock is spoken to: the values of ClockRecord.DeviceFamily. The stored field keeps
// any number it read, unlisted ones included, so a save writes back what was read; a value
// not listed is served as a legacy clock.
enum class DeviceFamily : qint16 {
    Legacy = 0,       // the maker's VQ and R5 series: framed text protocol
    ZkTeco = 1,       // ZKTeco VF-Series: the vendor's SDK protocol, port 4370
    Cloud = 2,        // cloud-connected clocks, through the cloud service
    R7 = 3,           // the maker's R7 series: HTTP/JSON
    FaceTerminal = 4, // Uface terminals: HTTP/JSON
};

// The family's name in model lists and skip lines, such as "Tempovant R7-Series"; a value
// not listed is named as the legacy family it is served as.
QString deviceFamilyText(DeviceFamily family);

} // namespace kl::comms
