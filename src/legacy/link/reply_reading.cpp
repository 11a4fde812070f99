#include "legacy/link/reply_reading.h"

namespace kl::legacy::link {

namespace {

template <typename T> void takeSet(std::optional<T>& value, const std::optional<T>& found) {
    if (found)
        value = found;
}

} // namespace

void addFindings(model::ClockFindings& learned, const model::ClockFindings& found) {
    takeSet(learned.clockingsPending, found.clockingsPending);
    takeSet(learned.templateRequired, found.templateRequired);
    takeSet(learned.justRegistered, found.justRegistered);
    takeSet(learned.templateUserId, found.templateUserId);
    takeSet(learned.templateType, found.templateType);
    takeSet(learned.templateCount, found.templateCount);
    takeSet(learned.templateIndex, found.templateIndex);
    takeSet(learned.templateAvailable, found.templateAvailable);
    takeSet(learned.templateUploadFailed, found.templateUploadFailed);
    takeSet(learned.replyText, found.replyText);
    takeSet(learned.serialNumber, found.serialNumber);
    takeSet(learned.firmwareVersion, found.firmwareVersion);
    takeSet(learned.mainsFailed, found.mainsFailed);
    takeSet(learned.deviceKey, found.deviceKey);
    learned.alarmErrorLines += found.alarmErrorLines;
    takeSet(learned.resyncHoldUntil, found.resyncHoldUntil);
    takeSet(learned.uploadLinesAccepted, found.uploadLinesAccepted);
    takeSet(learned.recordsFileMode, found.recordsFileMode);
    takeSet(learned.timeSent, found.timeSent);
}

void applyVerdict(model::CommandOutcome& outcome, const CommandVerdict& verdict) {
    if (verdict.carriedOut)
        outcome.carriedOut = *verdict.carriedOut;
    if (verdict.accepted)
        outcome.accepted = *verdict.accepted;
    outcome.endsRun = outcome.endsRun || verdict.endsRun;
    if (!verdict.reason.isEmpty())
        outcome.reason = verdict.reason;
    if (!outcome.carriedOut && outcome.reason.isEmpty())
        outcome.reason = verdict.reasonIfRefused;
}

} // namespace kl::legacy::link
