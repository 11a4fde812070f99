/*
 * Fills settings records with cloud addresses built from one base address, and copies the
 * face-terminal addresses between settings records. applyCloudPreset writes both records it is
 * given. copyFaceTerminalAddresses touches only the seven face-terminal fields of the settings
 * record.
 */
#include "settings_tools/cloud_presets.h"

#include "model/ext_db_settings.h"
#include "model/settings_record.h"

namespace kl::settings_tools {

using namespace Qt::StringLiterals;

void applyCloudPreset(const QString& baseAddress, model::SettingsRecord& s,
                      model::ExtDbSettingsRecord& e) {
    // Both endpoints take the base address unchanged; only the face-terminal addresses get a path.
    e.CloudBackofficeAPIEndpointURL = baseAddress;
    e.APIEndPointURL = baseAddress;
    const QString face = baseAddress + u"/UniUbi_API/rest/Uface/"_s;
    s.UniUbi_DeviceHeartbeatURL = face + u"DeviceHeartBeat"_s;
    s.UniUbi_TaskInterfaceURL = face + u"TaskInterface"_s;
    s.UniUbi_TaskProcessingResultURL = face + u"TaskResult"_s;
    s.UniUbi_IdentifyCallbackURL = face + u"IdentifyCallBack"_s;
    s.UniUbi_RegisterFaceCallbackURL = face + u"FaceRegister"_s;
    s.UniUbi_RegisterCardCallbackURL = face + u"CardRegister"_s;
    // "{name}" is stored as literal text, not filled in here.
    s.UniUbi_RecParaSuccessVoice = u"Welcome {name}"_s;
}

void copyFaceTerminalAddresses(const model::SettingsRecord& from, model::SettingsRecord& to) {
    to.UniUbi_DeviceHeartbeatURL = from.UniUbi_DeviceHeartbeatURL;
    to.UniUbi_TaskInterfaceURL = from.UniUbi_TaskInterfaceURL;
    to.UniUbi_TaskProcessingResultURL = from.UniUbi_TaskProcessingResultURL;
    to.UniUbi_IdentifyCallbackURL = from.UniUbi_IdentifyCallbackURL;
    to.UniUbi_RegisterFaceCallbackURL = from.UniUbi_RegisterFaceCallbackURL;
    to.UniUbi_RegisterCardCallbackURL = from.UniUbi_RegisterCardCallbackURL;
    to.UniUbi_RecParaSuccessVoice = from.UniUbi_RecParaSuccessVoice;
}

} // namespace kl::settings_tools
