/*
 * Holds the one table of family facts and looks rows up in it. deviceFamilyFacts scans the five
 * rows for the family and falls back to the first row, the legacy one, for any value not listed.
 * deviceFamilyText gives that row's name as a QString.
 */
#include "model/device_family.h"

#include <algorithm>
#include <array>

namespace kl::model {

namespace {

using enum RemotePortEntry;

// clang-format off
constexpr std::array<DeviceFamilyFacts, 5> Families = {{
    // family                    name                        port    cloud  netOnly port   user   password ownUploads
    {DeviceFamily::Legacy,       "Tempovant VQ & R5-Series", "3001", false, false,  OnTcp, false, false,   false},
    {DeviceFamily::ZkTeco,       "ZKTeco VF-Series",         "4370", false, true,   Fixed, false, false,   false},
    {DeviceFamily::Cloud,        "Tempovant Cloud API",      "80",   true,  false,  Never, false, false,   false},
    {DeviceFamily::R7,           "Tempovant R7-Series",      "80",   false, false,  OnTcp, true,  true,    true},
    {DeviceFamily::FaceTerminal, "Uface Series",             "8090", false, true,   Fixed, false, true,    true},
}};
// clang-format on

} // namespace

// The span views a namespace-scope array, so it stays valid for the whole run.
std::span<const DeviceFamilyFacts> deviceFamilyTable() {
    return Families;
}

const DeviceFamilyFacts& deviceFamilyFacts(DeviceFamily family) {
    const auto row =
        std::find_if(Families.begin(), Families.end(),
                     [family](const DeviceFamilyFacts& f) { return f.family == family; });
    // This falls back on the front row, so unlisted values get the legacy facts only while Legacy
    // stays first in the table.
    return row != Families.end() ? *row : Families.front();
}

QString deviceFamilyText(DeviceFamily family) {
    // The row's name is decoded as Latin-1; the names in the table are plain ASCII.
    return QString::fromLatin1(deviceFamilyFacts(family).name);
}

} // namespace kl::model
