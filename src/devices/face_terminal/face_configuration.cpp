/*
 * Builds and posts the terminal's setting requests. Each setter writes a JSON body with
 * platform::json::JsonWriter and sends it to the settings port through postJson. It then judges
 * the reply with tookAndSucceeded, which also reads the reply's "success", or with tookRequest,
 * which goes by the status alone. Settings under /setConfig pass through postConfig, which wraps a
 * separately written JSON document as the text of one "config" member. The server kind, read from
 * the heartbeat address, decides the company name and whether the widgets are shown.
 */
#include "devices/face_terminal/face_configuration.h"

#include <QList>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "command_run/run_session.h"
#include "model/clock_record.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;

const QString SetConfigPath = u"/setConfig"_s;

// One attendance state a terminal can offer; `offered` picks its key of the clock.
struct AttendanceState {
    qint64 id;
    QString status;
    QString color; // empty: the state carries no colour
    // Pointer to the bool member of model::ClockRecord that says whether the clock offers this
    // state; attendanceList reads it as clock.*offered.
    bool model::ClockRecord::*offered;
};

// In the order the terminal lists them: CLOCK OUT last.
const QList<AttendanceState>& attendanceStates() {
    // A function-local static, so it is built once on the first call and shared by later calls;
    // its order is the order of the list sent to the terminal.
    static const QList<AttendanceState> states{
        {1, u"CLOCK IN"_s, u"green"_s, &model::ClockRecord::ClockInKey},
        {3, u"UNPAID BREAK"_s, u"yellow"_s, &model::ClockRecord::UnpaidBreakKey},
        {4, u"PAID BREAK"_s, u"brown"_s, &model::ClockRecord::PaidBreakKey},
        {5, u"TRANSFER"_s, QString(), &model::ClockRecord::TransferKey},
        {2, u"CLOCK OUT"_s, u"red"_s, &model::ClockRecord::ClockOutKey},
    };
    return states;
}

// The JSON text of the list of states the clock offers; "[]" for none.
QString attendanceList(const model::ClockRecord& clock) {
    QStringList entries;
    for (const AttendanceState& state : attendanceStates()) {
        // States whose key the clock does not offer are skipped, so a clock with no keys yields
        // "[]".
        if (!(clock.*state.offered))
            continue;
        platform::json::JsonWriter entry;
        entry.setNumber(u"id"_s, state.id);
        entry.setText(u"status"_s, state.status);
        // TRANSFER has an empty colour, so its entry carries only "id" and "status".
        if (!state.color.isEmpty())
            entry.setText(u"color"_s, state.color);
        // Each entry is written as its own compact document and joined by hand into array text.
        // For example, a clock offering only CLOCK IN and CLOCK OUT gives two entries, id 1 then
        // id 2.
        entries << QString::fromUtf8(entry.compactText());
    }
    return u'[' + entries.join(u',') + u']';
}

// POST /setConfig with `config` as the "config" text.
FaceReply postConfig(FaceCall& call, const QString& procedure, const QByteArray& config) {
    return postJson(call, procedure, FacePort::Settings, SetConfigPath,
                    [&](platform::json::JsonWriter& body) {
                        // The setting document arrives as UTF-8 bytes and is sent as a string
                        // member, so the terminal receives it escaped inside "config" rather than
                        // as a nested object.
                        body.setText(u"config"_s, QString::fromUtf8(config));
                    },
                    {true, true});
}

} // namespace

UfaceServerKind ufaceServerKind(const QString& heartbeatUrl) {
    if (heartbeatUrl.startsWith(u"https://dev"_s, Qt::CaseInsensitive))
        return UfaceServerKind::Development;
    if (heartbeatUrl.startsWith(u"https://qa"_s, Qt::CaseInsensitive))
        return UfaceServerKind::Test;
    return UfaceServerKind::Production;
}

bool blnUface_Set_Direction_Mode(FaceCall& call) {
    const model::ClockRecord& clock = call.session.clock;
    const FaceReply reply =
        postJson(call, u"blnUface_Set_Direction_Mode"_s, FacePort::Settings,
                 u"/device/setAttendanceStatus"_s,
                 [&](platform::json::JsonWriter& body) {
                     body.setNumber(u"enable"_s, clock.DirectionModeComplex ? 2 : 1);
                     body.setNumber(u"method"_s, 1);
                     body.setNumber(u"keepActive"_s, 3);
                     // The state list is sent as text, built by attendanceList from the clock's
                     // own keys.
                     body.setText(u"config"_s, attendanceList(clock));
                 },
                 {true, true});
    return tookAndSucceeded(call, reply);
}

bool blnUface_SetConfig_Value(FaceCall& call, const QString& name, const QString& value) {
    const QString procedure = u"blnUface_SetConfig_Value"_s;
    // When the value does not parse, the body is never built: the result text and the fault report
    // both name the setting and the value.
    bool valid = false;
    const qint32 number = base::lngStrToLong(value, valid);
    if (!valid) {
        call.resultText =
            u"Type mismatch: the value \"%1\" of %2 is not a number"_s.arg(value, name);
        reportFaceFault(call.services.errors, procedure, base::ErrorNumber::TypeMismatch,
                        call.resultText);
        return false;
    }
    platform::json::JsonWriter config;
    // The config text becomes a one-member document with the caller's name as its key and the
    // parsed number as its value.
    config.setNumber(name, number);
    return tookAndSucceeded(call, postConfig(call, procedure, config.compactText()));
}

bool blnUface_Set_Access_Control_Defaults(FaceCall& call, bool openRelay) {
    platform::json::JsonWriter config;
    config.setNumber(u"isOpenRelay"_s, openRelay ? 1 : 2);
    return tookAndSucceeded(
        call, postConfig(call, u"blnUface_Set_Access_Control_Defaults"_s, config.compactText()));
}

bool blnUface_Set_Config_Defaults(FaceCall& call) {
    const model::SettingsRecord& settings = call.services.settings;
    // The production kind keeps this name; the development and test kinds get the same name with
    // "(DEV)" or "(QA)" appended.
    QString companyName = u"Tempovant"_s;
    switch (ufaceServerKind(settings.UniUbi_DeviceHeartbeatURL)) {
    case UfaceServerKind::Development:
        companyName = u"Tempovant(DEV)"_s;
        break;
    case UfaceServerKind::Test:
        companyName = u"Tempovant(QA)"_s;
        break;
    case UfaceServerKind::Production:
        break;
    }
    platform::json::JsonWriter config;
    config.setText(u"applicationName"_s, u"Tempovant"_s);
    config.setText(u"companyName"_s, companyName);
    // The displayed and the spoken content both take the same success text from the settings.
    config.setText(u"displayModContent"_s, settings.UniUbi_RecParaSuccessVoice);
    config.setNumber(u"displayModType"_s, 100);
    config.setText(u"ttsModContent"_s, settings.UniUbi_RecParaSuccessVoice);
    config.setNumber(u"ttsModType"_s, 100);
    config.setNumber(u"recStrangerType"_s, 2);
    config.setNumber(u"recSucSaveSpotImage"_s, 2);
    config.setNumber(u"recFailSaveSpotImage"_s, 1);
    config.setNumber(u"recNoPerSaveSpotImage"_s, 1);
    config.setNumber(u"saveIdentifyTime"_s, 60);
    config.setNumber(u"identifyDistance"_s, 1);
    return tookAndSucceeded(
        call, postConfig(call, u"blnUface_Set_Config_Defaults"_s, config.compactText()));
}

bool blnUface_Set_Dealer(FaceCall& call, const QString& dealer) {
    platform::json::JsonWriter config;
    config.setText(u"companyName"_s, dealer);
    config.setText(u"applicationName"_s, dealer);
    // This setter writes indented text and uses tookRequest, so its result rests on the status
    // alone, not on the reply's "success".
    return tookRequest(call, postConfig(call, u"blnUface_Set_Dealer"_s, config.indentedText()));
}

bool blnUface_Set_Widgets(FaceCall& call, qint32& showIp, qint32& showDeviceKey,
                          qint32& showPeopleNum) {
    // Off the production server, the caller's three variables are zeroed before the body is built,
    // so the caller sees exactly what was sent.
    if (ufaceServerKind(call.services.settings.UniUbi_DeviceHeartbeatURL) !=
        UfaceServerKind::Production) {
        showIp = 0;
        showDeviceKey = 0;
        showPeopleNum = 0;
    }
    const FaceReply reply = postJson(
        call, u"blnUface_Set_Widgets"_s, FacePort::Settings, u"/widgetConfig"_s,
        [&](platform::json::JsonWriter& body) {
            body.setNumber(u"showIp"_s, showIp);
            body.setNumber(u"showDeviceKey"_s, showDeviceKey);
            body.setNumber(u"showPeopleNum"_s, showPeopleNum);
        },
        {true, true}, true, JsonLayout::Indented);
    return tookRequest(call, reply);
}

} // namespace kl::devices::face_terminal
