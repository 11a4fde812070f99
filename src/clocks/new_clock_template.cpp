/*
 * Turns the add-clock dialog's entries into a new clock record. The entries are cleaned of commas
 * and outer blanks, then checked: a model is always required, and a dotted IPv4 address unless the
 * family is reached through the cloud service. Only then does NewClockTemplate fill the rest with
 * fixed values. cloudClockConfigured looks only at kept records when it searches for a
 * cloud-family clock.
 */
#include "clocks/new_clock_template.h"

#include "base/value_helpers.h"
#include "device_common/clock_address_check.h"
#include "model/device_family.h"

namespace kl::clocks {

using namespace Qt::StringLiterals;

namespace {

QString cleaned(QString text) {
    // Commas go before the trim, so blanks that a comma hid at an end are trimmed too: " a,b "
    // gives "ab", and ", x" gives "x".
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
    // A cloud-family clock skips both address checks, so an empty IP address passes.
    if (model::deviceFamilyFacts(*entries.deviceFamily).reachedThroughCloudService)
        return true;
    if (entries.ipAddress.isEmpty()) {
        problem = {u"Static IP address required!"_s, u"txtIPadd"_s};
        return false;
    }
    if (!device_common::isIPv4Address(entries.ipAddress)) {
        problem = {u"IP address is not valid!"_s, u"txtIPadd"_s};
        return false;
    }
    return true;
}

model::ClockRecord NewClockTemplate(const NewClockEntries& entries, const QString& localTimeZone) {
    bool valid = false;
    const qint32 zone = base::lngStrToLong(localTimeZone, valid);
    model::ClockRecord clock;
    clock.Enabled = true;
    clock.TimeoutSeconds = 10;
    // A zone that is not a number, or lies outside 0 to 32767, falls back to 0, so the qint16 cast
    // cannot wrap: "12" gives 12, while "40000" and "-1" give 0.
    clock.TimeZoneIndex = valid && zone >= 0 && zone <= 32767 ? qint16(zone) : 0;
    clock.IPAddress = entries.ipAddress;
    clock.ClockNumber = u"1"_s;
    clock.CommPort = u"1"_s;
    clock.ConnectionType = u"N"_s;
    clock.SiteNumber = u"1"_s;
    clock.ClockName = entries.name;
    clock.DeviceFamily = entries.deviceFamily.value_or(model::DeviceFamily::Legacy);
    clock.RemotePort =
        QString::fromLatin1(model::deviceFamilyFacts(clock.DeviceFamily).usualRemotePort);
    clock.UserName = u"admin"_s;
    return clock;
}

bool cloudClockConfigured(const std::vector<model::ClockRecord>& clocks) {
    for (const model::ClockRecord& clock : clocks) {
        // Records that are not kept, such as clocks deleted in the working copy, do not count.
        if (clock.Kept && model::deviceFamilyFacts(clock.DeviceFamily).reachedThroughCloudService)
            return true;
    }
    return false;
}

} // namespace kl::clocks
