#pragma once

#include "devices/face_terminal/face_request.h"

namespace kl::devices::face_terminal {

// Each tells the terminal one address it calls by itself, the value of its UniUbi_ setting sent
// unchanged. On status 200 the reply's "msg" becomes the result text and the call is
// accepted; True only then, so an address the terminal did not take is not reported as set.
bool blnUface_Set_HeartBeatURL(FaceCall& call);
bool blnUface_Set_TaskInterfaceAddressURL(FaceCall& call);
bool blnUface_Set_TaskProcessingResultsURL(FaceCall& call);
// The one whose member is "callbackUrl".
bool blnUface_Set_IdentifyCallbackURL(FaceCall& call);
// The one sent to the clock's RemotePort.
bool blnUface_Set_FaceRegisterCallbackURL(FaceCall& call);
bool blnUface_Set_CardRegisterCallbackURL(FaceCall& call);

} // namespace kl::devices::face_terminal
