#pragma once

#include <QString>

namespace kl::legacy::link {

// Firmware up to this number takes relay events as one "RLY" request instead of "SRE".
constexpr qint32 LastRelayRequestFirmware = 1'001'022;
// Firmware up to this number takes upload lines of at most three fields, and employee
// uploads as "UED" requests even when nothing was inserted ahead of them.
constexpr qint32 LastThreeFieldFirmware = 1'001'069;

// Limits of the reformatting; a payload beyond them is refused.
constexpr qsizetype MaxReformatLines = 5000;
constexpr qsizetype MaxReformatFields = 20;

// The firmware number of a version text such as "001.001.070": its characters 1 to 3, 5 to
// 7 and 9 to 11 read as one number (1001070). False when they do not form a number.
bool firmwareNumber(const QString& version, qint32& number);

// Fits the lines of an upload payload to what the clock's firmware takes. The payload is cut
// into lines at each CR LF (text after the last one is dropped) and every line comes back
// with CR LF:
// - up to LastThreeFieldFirmware the text after the first comma keeps at most 29
//   characters, then the line keeps only its first three fields;
// - above it every field loses its CR and LF characters and is cut to 29 characters
//   (fields 1 to 3) or 40 characters (fields 4 on).
// False, with the reason in `failure` and `payload` unchanged, for more than
// MaxReformatLines lines or, above LastThreeFieldFirmware, a line of more than
// MaxReformatFields fields.
bool reformatPayloadForFirmware(QString& payload, qint32 firmware, QString& failure);

} // namespace kl::legacy::link
