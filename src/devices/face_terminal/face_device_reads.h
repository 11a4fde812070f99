#pragma once

#include <QString>

#include "devices/face_terminal/face_request.h"
#include "model/r7_poll_result.h"
#include "model/r7_version_info.h"

namespace kl::devices::face_terminal {

// The reply of /device/config.
struct UfaceDeviceConfig {
    QString Code;
    QString ApplicationName;
    QString CompanyName;
    QString Msg;
    qint32 Result = 0;
    bool Success = false;
};

// The reply of /device/information.
struct UfaceDeviceInfo {
    QString Code;
    QString SDKVersion;
    QString DeviceKey;
    QString PersonCount;
    QString Version;
    QString Msg;
    qint32 Result = 0;
    bool Success = false;
};

// The reply of /getDeviceKey.
struct UfaceDeviceKeyInfo {
    QString Code;
    QString DeviceKey;
    QString Msg;
    qint32 Result = 0;
    bool Success = false;
};

// The device reads of one command, for the steps after them that use what they read.
struct UfaceReads {
    UfaceDeviceConfig UfaceConfig;
    UfaceDeviceInfo UfaceInformation;
    UfaceDeviceKeyInfo UfaceKey;
};

// GET /device/config on the clock port. True on a 200 reply with a body; a JSON one fills
// `config`, keeps the body as the reply text the call learned and sets the result text to
// the company name (or "msg" when "success" is false). 401 and 503 empty the result text.
bool blnUface_GetDeviceConfig(FaceCall& call, UfaceDeviceConfig& config);

// GET /device/information on the clock port; a 200 JSON reply is kept as the reply text the
// call learned. True on one whose "success" is true: `info` filled, the result text the terminal's
// version. "success" false: the result text its "msg". 401 and 503 empty the result text.
bool blnUface_GetDeviceInformation(FaceCall& call, UfaceDeviceInfo& info);

// GET /getDeviceKey on the clock port, without the password. True on a 200 reply with a
// body: a JSON one fills `key` and sets the result text to the key. 401 and 503 empty the
// result text.
bool blnUface_GetDeviceKey(FaceCall& call, UfaceDeviceKeyInfo& key);

// The terminal's information and then its configuration, as an R7 version record: model
// "Uface", firmware, SDK version as build date, device key as serial, company as dealer;
// result text "MODEL=Uface FWV=... BuildDate=... CLIENT=...". A failed configuration read
// leaves the record without the dealer and gives false.
bool blnUface_GetVersion(FaceCall& call, UfaceReads& reads, model::R7VersionInfo& version);

// The terminal's information and whether it holds clockings, as an R7 poll record; result text
// "Poll Request [<n> Employees, Pending clockings]". The call learns that clockings are pending
// only when they are: their absence leaves what the program knew as it was.
bool blnUface_PollDevice(FaceCall& call, UfaceReads& reads, model::R7PollResult& poll);

} // namespace kl::devices::face_terminal
