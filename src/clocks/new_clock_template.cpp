#include "clocks/new_clock_template.h"

#include "base/value_helpers.h"
#include "model/device_family.h"

namespace kl::clocks {

using namespace Qt::StringLiterals;

namespace {

QString remotePortOf(std::optional<comms::DeviceFamily> family) {
    switch (family.value_or(comms::DeviceFamily::Legacy)) {
    case comms::DeviceFamily::ZkTeco:
        return u"4370"_s;
    case comms::DeviceFamily::Cloud:
    case comms::DeviceFamily::R7:
        return u"80"_s;
    case comms::DeviceFamily::FaceTerminal:
        return u"8090"_s;
    default:
        return u"3001"_s;
    }
}

QString cleaned(QString text) {
    return text.remove(u',').trimmed();
}

} // namespace

NewClockEntries cleanedNewClockEntries(const NewClockEntries& entries) {
    return {cleaned(entries.name), cleaned(entries.ipAddress), entries.deviceFamily};
}

bool checkNewClockEntries(const NewClockEntries& entries, ProfileProblem& problem) {
    if (!entries.deviceFamily) {
        problem = {u"Model selection required!"_s, u"cmbModel"_s};
        return false;
    }
    if (entries.deviceFamily == comms::DeviceFamily::Cloud)
        return true;
    if (entries.ipAddress.isEmpty()) {
        problem = {u"Static IP address required!"_s, u"txtIPadd"_s};
        return false;
    }
    if (!isIPv4Address(entries.ipAddress)) {
        problem = {u"IP address is not valid!"_s, u"txtIPadd"_s};
        return false;
    }
    return true;
}

settings::ClockRecord NewClockTemplate(const NewClockEntries& entries,
                                       const QString& localTimeZone) {
    bool valid = false;
    const qint32 zone = app::lngStrToLong(localTimeZone, valid);
    settings::ClockRecord clock;
    clock.Enabled = true;
    clock.TimeoutSeconds = 10;
    clock.TimeZoneIndex = valid && zone >= 0 && zone <= 32767 ? qint16(zone) : 0;
    clock.IPAddress = entries.ipAddress;
    clock.ClockNumber = u"1"_s;
    clock.CommPort = u"1"_s;
    clock.ConnectionType = u"N"_s;
    clock.SiteNumber = u"1"_s;
    clock.ClockName = entries.name;
    clock.DeviceFamily = entries.deviceFamily.value_or(comms::DeviceFamily::Legacy);
    clock.RemotePort = remotePortOf(entries.deviceFamily);
    clock.UserName = u"admin"_s;
    return clock;
}

bool cloudClockConfigured(const std::vector<settings::ClockRecord>& clocks) {
    for (const settings::ClockRecord& clock : clocks) {
        if (clock.Kept && clock.DeviceFamily == comms::DeviceFamily::Cloud)
            return true;
    }
    return false;
}

} // namespace kl::clocks
