#pragma once

// Control characters and fixed sizes of the legacy frame, shared by the request reader and the
// reply writer.
namespace kl::sims::legacy_clock {

constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kEot = 0x04;

constexpr int kCrcDigitCount = 4;

// Requests: SOH, site (4), clock (4), host address (8), sequence digit, echo character,
// code (3), STX, data, ETX, CRC (4), EOT.
constexpr int kRequestSiteAt = 1;
constexpr int kRequestClockAt = 5;
constexpr int kRequestAddressAt = 9;
constexpr int kRequestSequenceAt = 17;
constexpr int kRequestEchoAt = 18;
constexpr int kRequestCodeAt = 19;
constexpr int kRequestStxAt = 22;
constexpr int kRequestDataAt = 23;
// The frame with empty data: 23 header characters, ETX, four CRC digits and EOT.
constexpr int kRequestMinimumLength = 29;

// A frame that grows beyond this without an EOT is noise and is dropped.
constexpr int kFrameLengthLimit = 65536;

} // namespace kl::sims::legacy_clock
