/*
 * Reads the face terminal's state over GETs and turns it into the records the commands use. Each
 * read goes through readDevice, except the device-key read, which sends its GET without the
 * password query. readDevice lights the lamps, reports a failed reply through sayFailure and hands
 * back the parsed reply. The read then resets its output struct and fills it from the JSON.
 * blnUface_GetVersion and blnUface_PollDevice build on blnUface_GetDeviceInformation, so that read
 * must succeed before the config read or the clockings check runs. Each successful read writes
 * call.resultText and sets call.accepted.
 */
#include "devices/face_terminal/face_device_reads.h"

#include "base/error_numbers.h"
#include "base/status_lamps.h"
#include "base/value_helpers.h"
#include "command_run/run_session.h"
#include "devices/face_terminal/face_clockings.h"
#include "model/clock_record.h"
#include "platform/event_pump.h"
#include "platform/http/http_client.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;

// A read that failed says why as every request of the terminal does: a refused login, the
// server's error with its status, the transport's words; a read STOP abandoned says nothing of
// the terminal. A refusal is no answer to read: the caller must not take the last read's for
// this terminal's.
void sayFailure(FaceCall& call, const FaceReply& reply) {
    // When faceFailureText gives no words, the result text is left as an earlier step set it.
    const QString words = faceFailureText(reply);
    if (!words.isEmpty() && reply.error != platform::http::HttpStoppedError)
        call.resultText = words;
}

// The text GET of a device read at `path`: true on a 200 reply with a body, which `reply` then
// holds. The receive lamp is lit for any body and again for 200.
bool readDevice(FaceCall& call, const QString& procedure, const QString& path, FaceReply& reply) {
    platform::pumpEvents();
    const QString url =
        faceBaseUrl(call.session.clock, FacePort::Clock) + path + u'?' + passQuery(call);
    call.services.lamps.subShowClockSendLight();
    reply = textGet(call, procedure, url);
    // The failure is reported before the body check. An error reply that has a body still reports,
    // and an empty 200 reply returns false without touching the result text.
    if (reply.status != 200)
        sayFailure(call, reply);
    if (reply.body.isEmpty())
        return false;
    call.services.lamps.subShowClockReceiveLight();
    // A non-200 reply with a body flashes the receive lamp once and returns false; a 200 reply
    // flashes it twice.
    if (reply.status != 200)
        return false;
    call.services.lamps.subShowClockReceiveLight();
    return true;
}

} // namespace

bool blnUface_GetDeviceConfig(FaceCall& call, UfaceDeviceConfig& config) {
    // The send lamp is lit here and again inside readDevice.
    call.services.lamps.subShowClockSendLight();
    FaceReply reply;
    if (!readDevice(call, u"blnUface_GetDeviceConfig"_s, u"/device/config"_s, reply))
        return false;
    config = UfaceDeviceConfig();
    // A 200 body that is not JSON still counts as a successful read: config stays default, the
    // result text is untouched and the call is not accepted.
    if (!reply.json.isPresent())
        return true;
    call.learned.replyText = QString::fromUtf8(reply.body);
    const platform::json::JsonReader& json = reply.json;
    config.Code = json.text(u"code"_s);
    config.ApplicationName = json.text(u"data.applicationName"_s);
    config.CompanyName = json.text(u"data.companyName"_s);
    config.Msg = json.text(u"msg"_s);
    config.Result = qint32(json.number(u"result"_s));
    config.Success = json.flag(u"success"_s);
    // The read returns true whatever "success" says. Only the result text follows it: the company
    // name on success, "msg" otherwise.
    call.resultText = config.Success ? config.CompanyName : config.Msg;
    call.accepted = true;
    return true;
}

bool blnUface_GetDeviceInformation(FaceCall& call, UfaceDeviceInfo& info) {
    FaceReply reply;
    if (!readDevice(call, u"blnUface_GetDeviceInformation"_s, u"/device/information"_s, reply))
        return false;
    info = UfaceDeviceInfo();
    // Unlike the config read, a body that is not JSON fails here, so blnUface_GetVersion and
    // blnUface_PollDevice stop at it.
    if (!reply.json.isPresent())
        return false;
    call.learned.replyText = QString::fromUtf8(reply.body);
    const platform::json::JsonReader& json = reply.json;
    info.Code = json.text(u"code"_s);
    info.Version = json.text(u"data.version"_s);
    info.DeviceKey = json.text(u"data.deviceKey"_s);
    info.SDKVersion = json.text(u"data.SDKVersion"_s);
    info.PersonCount = json.text(u"data.personCount"_s);
    info.Msg = messageOf(json);
    info.Result = qint32(json.number(u"result"_s));
    info.Success = json.flag(u"success"_s);
    // A "success" false reply fails the read with the terminal's message as the result text, while
    // info keeps the fields the reply carried.
    if (!info.Success) {
        call.resultText = info.Msg;
        return false;
    }
    call.resultText = info.Version;
    call.accepted = true;
    return true;
}

bool blnUface_GetDeviceKey(FaceCall& call, UfaceDeviceKeyInfo& key) {
    platform::pumpEvents();
    const FaceReply reply =
        textGet(call, u"blnUface_GetDeviceKey"_s,
                faceBaseUrl(call.session.clock, FacePort::Clock) + u"/getDeviceKey"_s);
    if (reply.status != 200)
        sayFailure(call, reply);
    if (reply.body.isEmpty() || reply.status != 200)
        return false;
    key = UfaceDeviceKeyInfo();
    // As with the config read, a body that is not JSON returns true with key cleared and the call
    // not accepted.
    if (!reply.json.isPresent())
        return true;
    const platform::json::JsonReader& json = reply.json;
    key.Code = json.text(u"code"_s);
    key.DeviceKey = json.text(u"data"_s);
    key.Msg = json.text(u"msg"_s);
    key.Result = qint32(json.number(u"result"_s));
    key.Success = json.flag(u"success"_s);
    call.resultText = key.DeviceKey;
    call.accepted = true;
    return true;
}

bool blnUface_GetVersion(FaceCall& call, UfaceReads& reads, model::R7VersionInfo& version) {
    platform::pumpEvents();
    // Both outputs are reset first, so a failed read leaves no earlier command's version or text
    // behind.
    version = model::R7VersionInfo();
    call.resultText.clear();
    if (!blnUface_GetDeviceInformation(call, reads.UfaceInformation))
        return false;
    version.Firmware = reads.UfaceInformation.Version;
    version.Model = u"Uface"_s;
    version.BuildDate = reads.UfaceInformation.SDKVersion;
    version.Serial = reads.UfaceInformation.DeviceKey;
    // The information fields are already in version when this read runs, so a failure here leaves
    // every field but Dealer filled.
    if (!blnUface_GetDeviceConfig(call, reads.UfaceConfig))
        return false;
    version.Dealer = reads.UfaceConfig.CompanyName;
    call.accepted = true;
    // Traced with Version "2.1", SDKVersion "1.0" and CompanyName "X", this gives "MODEL=Uface
    // FWV=2.1 BuildDate=1.0 CLIENT=X".
    call.resultText = u"MODEL="_s + version.Model + u" FWV="_s + version.Firmware +
                      u" BuildDate="_s + version.BuildDate + u" CLIENT="_s + version.Dealer;
    return true;
}

bool blnUface_PollDevice(FaceCall& call, UfaceReads& reads, model::R7PollResult& poll) {
    platform::pumpEvents();
    poll = model::R7PollResult();
    call.resultText.clear();
    if (!blnUface_GetDeviceInformation(call, reads.UfaceInformation))
        return false;
    bool valid = false;
    // PersonCount arrives as text. A text that base::lngStrToLong does not take as a number fails
    // the poll with a TypeMismatch fault and puts the same words in the result text.
    poll.NumberOfEmployees = base::lngStrToLong(reads.UfaceInformation.PersonCount, valid);
    if (!valid) {
        const QString failure = u"Type mismatch: the person count \"%1\" is not a number"_s.arg(
            reads.UfaceInformation.PersonCount);
        reportFaceFault(call.services.errors, u"blnUface_PollDevice"_s,
                        base::ErrorNumber::TypeMismatch, failure);
        call.resultText = failure;
        return false;
    }
    // blnUface_CheckIfClockings fills DownloadRequired; if it fails, the poll fails before the
    // call is accepted.
    if (!blnUface_CheckIfClockings(call, poll.DownloadRequired))
        return false;
    call.accepted = true;
    QString summary;
    // Traced: 1 person and nothing pending gives "Poll Request [1 employee]"; 3 persons with
    // pending clockings give "Poll Request [3 Employees, Pending clockings]"; 0 persons and
    // nothing pending give "Poll Request []".
    if (poll.NumberOfEmployees > 0)
        summary = QString::number(poll.NumberOfEmployees) +
                  (poll.NumberOfEmployees == 1 ? u" employee"_s : u" Employees"_s);
    // This is assigned on every successful poll, to false as well as true, from whether
    // DownloadRequired holds anything.
    call.learned.clockingsPending = !poll.DownloadRequired.isEmpty();
    if (!poll.DownloadRequired.isEmpty()) {
        if (!summary.isEmpty())
            summary += u", "_s;
        summary += u"Pending clockings"_s;
    }
    call.resultText = u"Poll Request ["_s + summary + u']';
    return true;
}

} // namespace kl::devices::face_terminal
