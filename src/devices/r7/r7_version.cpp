#include "devices/r7/r7_version.h"

#include "devices/r7/r7_json.h"
#include "model/clock_record.h"
#include "model/device_family.h"
#include "settings/clock_files.h"
#include "state/app_context.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

const QString UnreadableReply = u"Unreadable reply: not a JSON object"_s;

// The read both share; false, with the result text set, unless a 200 JSON object came. An
// empty 404 sets `notOffered`.
bool getReply(R7Call& call, const QString& procedure, const QString& url, QByteArray& body,
              Json& reply, bool& notOffered) {
    const R7Reply answer = r7Get(call, url, true);
    notOffered = answer.body.isEmpty() && answer.status == 404;
    if (answer.body.isEmpty()) {
        logR7Failure(call.app, procedure, answer);
        if (answer.answered)
            call.resultText = refusalText(answer);
        return false;
    }
    if (answer.status != 200) {
        call.resultText = refusalText(answer);
        return false;
    }
    if (!loadJsonObject(answer.body, reply)) {
        call.resultText = UnreadableReply;
        return false;
    }
    body = answer.body;
    return true;
}

} // namespace

bool blnR7GetVersion(R7Call& call, QString& url, R7VersionInfo& version) {
    call.clock.FirmwareVersion.clear();
    if (url.isEmpty())
        url = r7BaseUrl(call.clock) + u"/API/Version"_s;
    QByteArray body;
    Json reply;
    bool notOffered = false;
    if (!getReply(call, u"blnR7GetVersion"_s, url, body, reply, notOffered))
        return false;
    version = R7VersionInfo();
    version.Model = jsonText(reply, "Model");
    version.Serial = jsonText(reply, "Serial");
    version.MAC = jsonText(reply, "MAC");
    if (version.MAC.isEmpty())
        version.MAC = u"TBD"_s;
    version.BuildDate = jsonText(reply, "BuildDate");
    version.Firmware = jsonText(reply, "Firmware");
    call.clock.FirmwareVersion = version.Firmware;
    version.TemplateType = jsonText(reply, "TemplateType");
    version.Dealer = jsonText(reply, "Dealer");
    call.resultText = u"MODEL="_s + version.Model + u" FWV="_s + version.Firmware +
                      u" BuildDate="_s + version.BuildDate + u" CLIENT="_s + version.Dealer;
    return true;
}

bool blnR7GetClockSettings(R7Call& call, QString& url, QString& serial) {
    serial.clear();
    if (url.isEmpty())
        url = r7BaseUrl(call.clock) + u"/API/Config?"_s;
    QByteArray body;
    Json reply;
    bool notOffered = false;
    if (!getReply(call, u"blnR7GetClockSettings"_s, url, body, reply, notOffered)) {
        if (!notOffered)
            return false;
        call.resultText = u"Skipped command not supported on "_s +
                          comms::deviceFamilyText(comms::DeviceFamily::R7);
        return true;
    }
    serial = jsonText(reply, "Serial");
    if (!serial.isEmpty() &&
        !settings::blnWriteClockFile(call.app, serial, QString::fromUtf8(body))) {
        call.resultText = u"Read TimeClock Settings > Failed to save the settings of "_s + serial;
        return false;
    }
    call.resultText = u"Read TimeClock Settings > Success"_s;
    return true;
}

} // namespace kl::devices::r7
