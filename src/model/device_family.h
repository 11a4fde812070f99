#pragma once

#include <QString>

namespace kl::comms {

// The ClockRecord.DeviceFamily values: how a clock is spoken to. Any value not listed is
// served as a legacy clock.
namespace DeviceFamily {
constexpr qint16 Legacy = 0;       // the maker's VQ and R5 series: framed text protocol
constexpr qint16 ZkTeco = 1;       // ZKTeco VF-Series: the vendor's SDK protocol, port 4370
constexpr qint16 Cloud = 2;        // cloud-connected clocks, through the cloud service
constexpr qint16 R7 = 3;           // the maker's R7 series: HTTP/JSON
constexpr qint16 FaceTerminal = 4; // Uface terminals: HTTP/JSON
} // namespace DeviceFamily

// The family's name in model lists and skip lines, such as "Tempovant R7-Series"; a value
// not listed is named as the legacy family it is served as.
QString deviceFamilyText(qint16 family);

} // namespace kl::comms
