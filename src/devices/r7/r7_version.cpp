/*
 * Reads two R7 clock endpoints with JSON GET requests through getJsonObject. The version reply is
 * copied into an R7VersionInfo and summarised in the call's result text. The configuration reply
 * is saved as a clock file named by the reply's serial. Both functions take url in and out, build
 * it from the clock's base address when it is empty, and report each outcome through
 * call.resultText.
 */
#include "devices/r7/r7_version.h"

#include "command_run/run_session.h"
#include "devices/r7/r7_json.h"
#include "model/clock_record.h"
#include "model/device_family.h"
#include "settings/clock_files.h"

namespace kl::devices::r7 {

using namespace Qt::StringLiterals;

bool blnR7GetVersion(R7Call& call, QString& url, model::R7VersionInfo& version) {
    // When url is empty it is built here, and the caller keeps the built value.
    if (url.isEmpty())
        url = r7BaseUrl(call.session.clock) + u"/API/Version"_s;
    platform::json::JsonReader reply;
    R7Reply answer;
    if (!getJsonObject(call, u"blnR7GetVersion"_s, url, reply, answer))
        return false;
    // An answer without the firmware version tells nothing of the clock: the record read
    // before stands.
    if (valueMember(reply, u"Firmware"_s).isEmpty()) {
        call.resultText = u"The clock's answer holds no firmware version (\"Firmware\")"_s;
        return false;
    }
    // The record is reset only after the reply proved usable, so on any earlier failure version
    // keeps what it held, and members missing from the reply come out empty rather than stale.
    version = model::R7VersionInfo();
    version.Model = reply.text(u"Model"_s);
    version.Serial = reply.text(u"Serial"_s);
    version.MAC = reply.text(u"MAC"_s);
    // A reply without a MAC still yields a value, the text TBD.
    if (version.MAC.isEmpty())
        version.MAC = u"TBD"_s;
    version.BuildDate = reply.text(u"BuildDate"_s);
    version.Firmware = reply.text(u"Firmware"_s);
    version.TemplateType = reply.text(u"TemplateType"_s);
    version.Dealer = reply.text(u"Dealer"_s);
    call.resultText = u"MODEL="_s + version.Model + u" FWV="_s + version.Firmware +
                      u" BuildDate="_s + version.BuildDate + u" CLIENT="_s + version.Dealer;
    return true;
}

bool blnR7GetClockSettings(R7Call& call, QString& url, QString& serial) {
    // Cleared first, so the skip and any failure before the reply's serial is read leave serial
    // empty.
    serial.clear();
    if (url.isEmpty())
        url = r7BaseUrl(call.session.clock) + u"/API/Config?"_s;
    platform::json::JsonReader reply;
    R7Reply answer;
    if (!getJsonObject(call, u"blnR7GetClockSettings"_s, url, reply, answer)) {
        // A clock without the endpoint is skipped.
        if (!answer.body.isEmpty() || answer.status != 404)
            return false;
        // Only a 404 with an empty body counts as a missing endpoint; it is reported as skipped
        // and succeeds.
        call.resultText = u"Skipped command not supported on "_s +
                          model::deviceFamilyText(model::DeviceFamily::R7);
        return true;
    }
    // The serial names the settings file: an answer without one as text is no clock's settings.
    serial = textMember(reply, u"Serial"_s);
    if (serial.isEmpty()) {
        call.resultText = u"The clock's answer holds no serial number (\"Serial\" as text): no "
                          u"settings file written"_s;
        return false;
    }
    // The reply body is saved as it came, decoded as UTF-8, under the serial's name.
    if (!call.services.clockFiles.writeClockFile(serial, QString::fromUtf8(answer.body))) {
        call.resultText = u"Read TimeClock Settings > Failed to save the settings of "_s + serial;
        return false;
    }
    call.resultText = u"Read TimeClock Settings > Success"_s;
    return true;
}

} // namespace kl::devices::r7
