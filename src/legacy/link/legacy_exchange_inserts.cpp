#include "legacy/link/legacy_exchange.h"

#include "base/error_numbers.h"
#include "command_run/family_branch.h"
#include "legacy/link/daylight_saving_request.h"
#include "legacy/link/firmware_payload.h"
#include "legacy/link/legacy_exchange_call.h"
#include "model/clock_record.h"
#include "model/device_family.h"
#include "platform/clock.h"

namespace kl::legacy::link {

using namespace Qt::StringLiterals;

// Relay and employee uploads to legacy clocks first ask the firmware version, which decides
// the form of the upload; a clocking download started by hand first sets the clock's
// daylight-saving changes. Each call decides afresh which request, if any, goes ahead; the
// version it reads is the call's own, so an upload's form never follows another clock's.
bool LegacyExchange::insertRequests(Call& call) {
    const model::ClockRecord* clock = clockOf(call);
    if (!clock)
        return false;
    const bool legacyClock = clock->DeviceFamily == model::DeviceFamily::Legacy;

    m_session.inserted = InsertedRequest::None;
    if (legacyClock && isCode(call.code, "SRE"_L1))
        m_session.inserted = InsertedRequest::VersionForRelay;
    else if (legacyClock && isCode(call.code, "UED"_L1))
        m_session.inserted = InsertedRequest::VersionForEmployees;
    if (m_session.inserted != InsertedRequest::None) {
        keepPending(call);
        call.code = u"VER"_s;
        call.followOn.clear();
        call.payload.clear();
        return true;
    }

    if (m_services.settings.RepeatEnabled || !isAnyCode(call.code, {"DLR"_L1, "DLC"_L1}))
        return true;
    return insertDaylightSavingRequest(call, *clock);
}

bool LegacyExchange::insertDaylightSavingRequest(Call& call, const model::ClockRecord& clock) {
    if (isChangeDayOfZone(clock)) {
        show(u"Prune automatic DLS command..."_s);
        return true;
    }
    QString payload;
    if (!daylightSavingPayload(zoneOf(clock), platform::Clock::now(), payload))
        return fail(call, base::ErrorNumber::TypeMismatch,
                    u"Type mismatch: the daylight-saving season of time zone "_s +
                        QString::number(clock.TimeZoneIndex) + u" holds no date"_s);
    keepPending(call);
    call.code = u"DLS"_s;
    call.followOn.clear();
    call.payload = payload;
    m_session.inserted = InsertedRequest::DaylightSavingForDownload;
    return true;
}

// The clock's entry of the time-zone table; none when its index is outside the table.
const model::TimeZoneRecord* LegacyExchange::zoneOf(const model::ClockRecord& clock) const {
    const qint16 index = clock.TimeZoneIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_services.timeZones.size())
        return nullptr;
    return &m_services.timeZones[index];
}

// On the first and the last day of its zone's season the clock changes its time by itself.
bool LegacyExchange::isChangeDayOfZone(const model::ClockRecord& clock) const {
    const model::TimeZoneRecord* zone = zoneOf(clock);
    return zone && isSeasonChangeDay(*zone, platform::Clock::today());
}

// Upload commands reach this exchange for clocks of every family through the upload record
// matching; the clock's family may take a request over, and then no frame of it goes out.
void LegacyExchange::applyFamilyRules(Call& call, const model::ClockRecord& clock) {
    using Takeover = command_run::FamilyBranch::Takeover;
    QString failure;
    const Takeover takeover =
        m_families.branchOf(clock.DeviceFamily)
            .takeOverLegacyRequest(call.command.clockIndex, call.code, failure);
    if (takeover == Takeover::NotTaken)
        return;
    m_session.done = true;
    if (takeover == Takeover::Served)
        return;
    m_session.outcome.carriedOut = false;
    m_session.outcome.skipped = takeover == Takeover::Skipped;
    m_session.outcome.reason = failure;
}

bool LegacyExchange::readFirmware(Call& call) {
    if (!firmwareNumber(m_session.firmwareVersion, call.firmware))
        return failUpload(call, base::ErrorNumber::TypeMismatch,
                          u"Type mismatch: the clock's firmware version \""_s +
                              m_session.firmwareVersion + u"\" does not read as NNN.NNN.NNN"_s);
    call.firmwareRead = true;
    return true;
}

void LegacyExchange::keepPending(Call& call) {
    call.pendingCode = call.code;
    call.pendingFollowOn = call.followOn;
    call.pendingPayload = call.payload;
}

void LegacyExchange::restorePending(Call& call) {
    call.code = call.pendingCode;
    call.followOn = call.pendingFollowOn;
    call.payload = call.pendingPayload;
}

} // namespace kl::legacy::link
