#pragma once

#include "devices/r7/r7_request.h"

namespace kl::devices::r7 {

// PUT "{}" to /application.bin: the clock drops the image it holds. True for 200 ("File
// deleted") and for 500 ("No file found": no image is what was asked for); false with the
// reason for any other answer or none.
bool blnR7DeleteFirmware(R7Call& call);

// PUT of application.bin in the program folder to /application.bin, streamed from the file
// with its length, never read whole. True, with "Soft reset in progress", for 200; false with the
// reason otherwise, the refusal also logged with its code. A missing or unreadable file fails
// before any request. The audit log gets the start and end times and the exchange's particulars,
// the Authorization value masked.
bool blnR7PutFirmware(R7Call& call);

// POST of the image's facts (FirmwareCrc) to /API/Firmware: {"MetaName", "FileName",
// "FileSize" (a number), "FileCRC"}, the checksum in its older form for clocks on firmware
// "0.0.4.2" or "0.0.4.3". The answer must be a JSON object, else false with the result text
// as it was. 200 without "ValidationErrors": true, "Update firmware notification OK"; with
// any: false, "Firmware upload aborted!". Any other status: false with the reason (401: the
// status text).
bool blnR7UpdateFirmwareNotification(R7Call& call);

} // namespace kl::devices::r7
