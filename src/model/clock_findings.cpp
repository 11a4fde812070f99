/*
 * Merges the findings of a later command into earlier ones. Each optional that the later command
 * set replaces the kept value, and each it left unset keeps the old one. The alarm error lines are
 * appended, so none is lost.
 */
#include "model/clock_findings.h"

namespace kl::model {

namespace {

// An unset `found` leaves `value` as it was, even when `value` is set. A set one replaces it,
// including false, zero or an empty text.
template <typename T> void takeSet(std::optional<T>& value, const std::optional<T>& found) {
    if (found)
        value = found;
}

} // namespace

void ClockFindings::add(const ClockFindings& later) {
    takeSet(clockingsPending, later.clockingsPending);
    takeSet(templateRequired, later.templateRequired);
    takeSet(justRegistered, later.justRegistered);
    takeSet(templateUserId, later.templateUserId);
    takeSet(templateType, later.templateType);
    takeSet(templateCount, later.templateCount);
    takeSet(templateIndex, later.templateIndex);
    takeSet(templateAvailable, later.templateAvailable);
    takeSet(templateUploadFailed, later.templateUploadFailed);
    takeSet(replyText, later.replyText);
    takeSet(serialNumber, later.serialNumber);
    takeSet(firmwareVersion, later.firmwareVersion);
    takeSet(mainsFailed, later.mainsFailed);
    takeSet(deviceKey, later.deviceKey);
    // This is the only field joined rather than replaced: the lines from both stay, earlier first,
    // as each already ends in CRLF.
    alarmErrorLines += later.alarmErrorLines;
    takeSet(resyncHoldUntil, later.resyncHoldUntil);
    takeSet(uploadLinesAccepted, later.uploadLinesAccepted);
    takeSet(recordsFileMode, later.recordsFileMode);
}

} // namespace kl::model
