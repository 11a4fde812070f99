#pragma once

#include <QString>

#include "devices/face_terminal/face_request.h"

namespace kl::devices::face_terminal {

// The terminal's zone identifier for a time-zone profile name, compared whole and ignoring
// case ("sydney" gives "Australia/Sydney"); empty for a name the terminal has no zone for.
QString strFindUfaceTimeZone(const QString& zoneName);

// POST /device/setTimeZone on the settings port with the zone of the clock's time-zone
// profile. True on status 200 with a JSON answer whose "code" is not "LAN_EXP-1001" (result
// text: its "msg"); false otherwise and, without a request, for a profile the terminal has no
// zone for.
bool blnUface_Set_TimeZone(FaceCall& call);

// POST /setTime on the clock port with the current instant in milliseconds (whole seconds).
// True, with the call accepted, on status 200 with a JSON answer whose "code" is not
// "LAN_EXP-1001"; that code puts the reply's "msg" in the result text and a page that is not
// JSON says so there. False, without a failure line, otherwise.
bool blnUface_SetDateTime(FaceCall& call);

// The terminal's time zone, then its time; the time is not sent when the zone was not set.
// True when both were accepted.
bool blnUface_SetDateTimeAndTimezone(FaceCall& call);

// POST /person/delete on the settings port for the person `personId`. True on status 200.
bool blnUface_Delete_Person(FaceCall& call, const QString& personId);

// POST /device/reset? on the settings port, "delete" "true" or "false". True on status 200.
bool blnUface_ResetDevice(FaceCall& call, bool deleteRecords);

// POST /restartDevice on the settings port. True on status 200, with the reply's "msg";
// "LAN_EXP-1001" leaves the call not accepted.
bool blnUface_RestartDevice(FaceCall& call);

} // namespace kl::devices::face_terminal
