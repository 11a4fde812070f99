/*
 * Tells the terminal where to call it back, one request per address. Each public call gives
 * setAddress a procedure name, a port, a path, a member name and one UniUbi_ setting, and
 * setAddress posts a JSON body holding that single member. The calls differ in nothing else.
 */
#include "devices/face_terminal/face_callbacks.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;

// The body carries only the one text member, set to the address as given, with no trimming or
// check.
bool setAddress(FaceCall& call, const QString& procedure, FacePort port, const QString& path,
                const QString& member, const QString& address) {
    const FaceReply reply = postJson(
        call, procedure, port, path,
        [&](platform::json::JsonWriter& body) { body.setText(member, address); }, {true, true});
    // The result is tookRequest's reading of the reply, not whether the post went out.
    return tookRequest(call, reply);
}

} // namespace

bool blnUface_Set_HeartBeatURL(FaceCall& call) {
    return setAddress(call, u"blnUface_Set_HeartBeatURL"_s, FacePort::Settings,
                      u"/setDeviceHeartBeat"_s, u"url"_s,
                      call.services.settings.UniUbi_DeviceHeartbeatURL);
}

bool blnUface_Set_TaskInterfaceAddressURL(FaceCall& call) {
    return setAddress(call, u"blnUface_Set_TaskInterfaceAddressURL"_s, FacePort::Settings,
                      u"/setTaskInterfaceAddress"_s, u"url"_s,
                      call.services.settings.UniUbi_TaskInterfaceURL);
}

bool blnUface_Set_TaskProcessingResultsURL(FaceCall& call) {
    return setAddress(call, u"blnUface_Set_TaskProcessingResultsURL"_s, FacePort::Settings,
                      u"/setTaskProcessingResultsAddress"_s, u"url"_s,
                      call.services.settings.UniUbi_TaskProcessingResultURL);
}

bool blnUface_Set_IdentifyCallbackURL(FaceCall& call) {
    return setAddress(call, u"blnUface_Set_IdentifyCallbackURL"_s, FacePort::Settings,
                      u"/setIdentifyCallBack"_s, u"callbackUrl"_s,
                      call.services.settings.UniUbi_IdentifyCallbackURL);
}

bool blnUface_Set_FaceRegisterCallbackURL(FaceCall& call) {
    return setAddress(call, u"blnUface_Set_FaceRegisterCallbackURL"_s, FacePort::Clock,
                      u"/setImgRegCallBack"_s, u"url"_s,
                      call.services.settings.UniUbi_RegisterFaceCallbackURL);
}

bool blnUface_Set_CardRegisterCallbackURL(FaceCall& call) {
    // Face and card registration callbacks are set by separate requests on different ports, so
    // each must be called on its own.
    return setAddress(call, u"blnUface_Set_CardRegisterCallbackURL"_s, FacePort::Settings,
                      u"/setCardRegCallBack"_s, u"url"_s,
                      call.services.settings.UniUbi_RegisterCardCallbackURL);
}

} // namespace kl::devices::face_terminal
