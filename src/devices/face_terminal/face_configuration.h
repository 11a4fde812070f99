#pragma once

#include <QString>

#include "devices/face_terminal/face_request.h"

namespace kl::devices::face_terminal {

// Which of the maker's servers a terminal works with, told by the start of the heartbeat
// address in any letter case: "https://dev" development, "https://qa" test, else production.
enum class UfaceServerKind { Development, Test, Production };
UfaceServerKind ufaceServerKind(const QString& heartbeatUrl);

// Every setter posts to the settings port and, on status 200, puts the reply's "msg" in the
// result text and marks the call accepted; a setting inside "config" travels as the compact JSON
// text of its own document.

// POST /device/setAttendanceStatus: "enable" 2 for a complex direction mode, else 1, "method"
// 1, "keepActive" 3 and "config" the list of the attendance states the clock's keys offer (ids
// 1, 3, 4, 5, 2 in that order). True when the reply's "success" is.
bool blnUface_Set_Direction_Mode(FaceCall& call);

// POST /setConfig with the one setting `name` as the number `value`. False, with nothing sent
// and the fault reported, when `value` is no number; else the reply's "success".
bool blnUface_SetConfig_Value(FaceCall& call, const QString& name, const QString& value);

// POST /setConfig with "isOpenRelay" 1 for an open relay, else 2. The reply's "success".
bool blnUface_Set_Access_Control_Defaults(FaceCall& call, bool openRelay);

// POST /setConfig with the recognition, display and snapshot defaults, the company name telling
// the server kind. The reply's "success".
bool blnUface_Set_Config_Defaults(FaceCall& call);

// POST /setConfig with "companyName" and "applicationName" both `dealer` (indented). True on
// status 200: a terminal that did not take the names has not got them.
bool blnUface_Set_Dealer(FaceCall& call, const QString& dealer);

// POST /widgetConfig with the three numbers (indented); a terminal of the development or test
// server gets, and leaves in the arguments, 0 for each. True on status 200.
bool blnUface_Set_Widgets(FaceCall& call, qint32& showIp, qint32& showDeviceKey,
                          qint32& showPeopleNum);

} // namespace kl::devices::face_terminal
