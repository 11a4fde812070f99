#include "model/device_family.h"

namespace kl::comms {

QString deviceFamilyText(DeviceFamily family) {
    switch (family) {
    case DeviceFamily::ZkTeco:
        return QStringLiteral("ZKTeco VF-Series");
    case DeviceFamily::Cloud:
        return QStringLiteral("Tempovant Cloud API");
    case DeviceFamily::R7:
        return QStringLiteral("Tempovant R7-Series");
    case DeviceFamily::FaceTerminal:
        return QStringLiteral("Uface Series");
    default:
        return QStringLiteral("Tempovant VQ & R5-Series");
    }
}

} // namespace kl::comms
