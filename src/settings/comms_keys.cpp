/*
 * Loads the communication, device, relay, face-terminal and clock-dependent keys of [DATA] into a
 * SettingsRecord through a SettingsKeyReader, each with a fallback used when the file has no
 * value. The writers cover only the keys that need more than a plain field. The seven
 * face-terminal keys come from one table that pairs each key name with a record field and its
 * fallback, so reading and writing walk the same names in the same order. The GPRS password goes
 * through the scrambler with the context's key in both directions. readClockDependentKeys needs
 * the clock list already loaded, since one of its defaults is derived from it.
 */
#include "settings/comms_keys.h"

#include <array>

#include "model/clock_record.h"
#include "model/settings_record.h"
#include "settings/scrambler.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

QString portalUrl(const char* path) {
    return QStringLiteral("https://") + DefaultFaceTerminalPortalHost + QLatin1String(path);
}

// One face-terminal key: its name in [DATA], the record field it fills through a pointer to
// member, and the text used when the file has none.
struct FaceTerminalKey {
    const char* key;
    QString SettingsRecord::*field;
    QString whenEmpty;
};

// Built once on the first call and shared by the reader and the writer below, so an entry added
// here is both read and saved.
const std::array<FaceTerminalKey, 7>& faceTerminalKeys() {
    static const std::array<FaceTerminalKey, 7> keys = {{
        {"UniUbi_DeviceHeartbeatURL", &SettingsRecord::UniUbi_DeviceHeartbeatURL,
         portalUrl("/UniUbi_API/rest/Uface/DeviceHeartBeat")},
        {"UniUbi_TaskInterfaceURL", &SettingsRecord::UniUbi_TaskInterfaceURL,
         portalUrl("/UniUbi_API/rest/Uface/TaskInterface")},
        {"UniUbi_TaskProcessingResultURL", &SettingsRecord::UniUbi_TaskProcessingResultURL,
         portalUrl("/UniUbi_API/rest/Uface/TaskResult")},
        {"UniUbi_IdentifyCallbackURL", &SettingsRecord::UniUbi_IdentifyCallbackURL,
         portalUrl("/UniUbi_API/rest/Uface/IdentifyCallBack")},
        {"UniUbi_RegisterFaceCallbackURL", &SettingsRecord::UniUbi_RegisterFaceCallbackURL,
         portalUrl("/UniUbi_API/rest/Uface/FaceRegister")},
        {"UniUbi_RegisterCardCallbackURL", &SettingsRecord::UniUbi_RegisterCardCallbackURL,
         portalUrl("/UniUbi_API/rest/Uface/CardRegister")},
        {"UniUbi_RecParaSuccessVoice", &SettingsRecord::UniUbi_RecParaSuccessVoice,
         QStringLiteral("Welcome {name}")},
    }};
    return keys;
}

// True at the first clock whose site or clock number is not exactly the text "1". An empty list
// gives false, and "01" counts as different because the comparison is on text.
bool addressedBeyondOneDotOne(const std::vector<ClockRecord>& clocks) {
    for (const ClockRecord& clock : clocks) {
        if (clock.SiteNumber != QLatin1String("1") || clock.ClockNumber != QLatin1String("1"))
            return true;
    }
    return false;
}

} // namespace

void readNetworkKeys(app::AppContext& app, SettingsKeyReader& in, SettingsRecord& s) {
    s.Commands = in.text(DataSection, "Commands");
    s.LocalIP = in.textOr(DataSection, "LocalIP", "0.0.0.0");
    s.GPRS_APN = in.textOr(DataSection, "GPRS_APN", DefaultGprsAccessPoint);
    s.GPRS_Port = in.textOr(DataSection, "GPRS_Port", "10000");
    s.GPRS_UserName = in.textOr(DataSection, "GPRS_UserName", "tempovant");
    // Unscrambled with the context's key. An empty result, whether the key is absent or
    // unscrambles to nothing, falls back to the key material's default password.
    s.GPRS_Password =
        strDecryptXOR(app.reporter, app.keys.ScramblerKey, in.text(DataSection, "GPRS_Password"));
    if (s.GPRS_Password.isEmpty())
        s.GPRS_Password = app.keys.DefaultGprsPassword;
    s.LocalIPPort = in.textOr(DataSection, "LocalIPPort", "0");
    s.RemoteIPPort = in.textOr(DataSection, "RemoteIPPort", "3001");
    s.PaginationSize = in.textOr(DataSection, "PaginationSize", "50");
}

void readDeviceKeys(SettingsKeyReader& in, SettingsRecord& s) {
    s.ModemPort = in.textOr(DataSection, "ModemPort", "1");
    s.ModemBand = in.textOr(DataSection, "ModemBand", "0");
    s.NewBioImageAction = in.textOr(DataSection, "NewBioImageAction", "0");
    s.CommsIntegrityCheckEbabled = in.flag(DataSection, "CommsIntegrityCheckEbabled", true);
    s.AutoDHCP = in.flag(DataSection, "AutoDHCP", true);
    s.BiometricsEnabled = in.flag(DataSection, "BiometricsEnabled", false);
    s.PollGetImagesEnabled = in.flag(DataSection, "PollGetImagesEnabled", true);
    s.PollGetClockingsEnabled = in.flag(DataSection, "PollGetClockingsEnabled", true);
    s.ModemInit = in.textOr(DataSection, "ModemInit", "AT");
    s.ModemType = in.textOr(DataSection, "ModemType", "0");
    s.ModemModel = in.textOr(DataSection, "ModemModel", "0");
}

void readRelayAndFaceTerminalKeys(SettingsKeyReader& in, SettingsRecord& s) {
    s.RemoteRelayChannel = in.textOr(DataSection, "RemoteRelayChannel", "0");
    s.RemoteRelayPeriodInMin = in.textOr(DataSection, "RemoteRelayPeriodInMin", "03");
    // Each field is set through its member pointer, so the table alone decides which fields are
    // read and with what fallback.
    for (const FaceTerminalKey& key : faceTerminalKeys())
        s.*key.field = in.textOr(DataSection, key.key, key.whenEmpty);
}

void readClockDependentKeys(SettingsKeyReader& in, const std::vector<ClockRecord>& clocks,
                            SettingsRecord& s) {
    // The fallback is worked out from the clock list passed in, so this must run after the clock
    // table is read.
    s.LegacySiteUnitEnabled =
        in.flag(DataSection, "LegacySiteUnitEnabled", addressedBeyondOneDotOne(clocks));
    s.R7LegacyJobCostingEnabled = in.flag(DataSection, "R7LegacyJobCostingEnabled", false);
    // The trim applies to whatever textOr returns, the stored text as well as the fallback.
    s.SettingConfigKey = in.textOr(DataSection, "SettingConfigKey", "0").trimmed();
    s.SettingBioKey = in.textOr(DataSection, "SettingBioKey", "0").trimmed();
    // Keys FunctionKeyEnabled0 upward, one per function key, built the same way writeFunctionKeys
    // builds them.
    for (int n = 0; n < FunctionKeyCount; ++n) {
        s.FunctionKeyEnabled[n] =
            in.flag(DataSection, QStringLiteral("FunctionKeyEnabled%1").arg(n), true);
    }
}

void writeGprsPassword(app::AppContext& app, SettingsKeyWriter& out, const SettingsRecord& s) {
    // The password is trimmed before scrambling, so surrounding spaces are never written to the
    // file.
    out.text(DataSection, "GPRS_PassWord",
             strEncryptXOR(app.reporter, app.keys.ScramblerKey, s.GPRS_Password.trimmed()));
}

void writeFaceTerminalKeys(SettingsKeyWriter& out, const SettingsRecord& s) {
    for (const FaceTerminalKey& key : faceTerminalKeys())
        out.text(DataSection, key.key, s.*key.field);
}

void writeFunctionKeys(SettingsKeyWriter& out, const SettingsRecord& s) {
    for (int n = 0; n < FunctionKeyCount; ++n)
        out.flag(DataSection, QStringLiteral("FunctionKeyEnabled%1").arg(n),
                 s.FunctionKeyEnabled[n]);
}

} // namespace kl::settings
