#pragma once

#include <span>

#include <QString>

namespace kl::model {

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

// How the clock profile shows the remote port: not at all (the family reaches no port of its
// own), for entry on a TCP connection (Ethernet or host name), or as the family's fixed port,
// shown but not edited.
enum class RemotePortEntry { Never, OnTcp, Fixed };

// What the layers below the family registry know of a family, one row per family: the
// settings, captions, exports and the clock profile read these facts instead of testing for
// particular families.
struct DeviceFamilyFacts {
    DeviceFamily family;
    // The family's name in model lists and skip lines.
    const char* name;
    // The remote port a new clock of the family starts with.
    const char* usualRemotePort;
    // Reached through the cloud service, so the clock has no address of its own.
    bool reachedThroughCloudService;
    // Takes only a network connection: the profile forces Ethernet.
    bool networkOnly;
    RemotePortEntry remotePortEntry;
    bool needsUserName;
    bool needsPassword;
    // Builds its own requests from the upload file, so the upload-records pass hands its
    // clocks to the per-clock dispatch instead of sending them the gathered lines.
    bool buildsOwnUploadRequests;
};

// Every family's row, in family order.
std::span<const DeviceFamilyFacts> deviceFamilyTable();

// The row of `family`; a value not listed gets the legacy row, as it is served as a legacy
// clock.
const DeviceFamilyFacts& deviceFamilyFacts(DeviceFamily family);

// The family's name in model lists and skip lines, such as "Tempovant R7-Series"; a value
// not listed is named as the legacy family it is served as.
QString deviceFamilyText(DeviceFamily family);

} // namespace kl::model
