#include "comms/command_state.h"

namespace kl::comms {

namespace {

template <typename T> void keep(T& kept, const std::optional<T>& learned) {
    if (learned)
        kept = *learned;
}

} // namespace

command_run::CommandInputs commandInputs(const model::CommsRunState& run) {
    command_run::CommandInputs inputs;
    inputs.payload = run.CurrentPayload;
    inputs.recordsFileMode = run.RecordsFileMode;
    inputs.uploadInParts = run.UploadInParts;
    inputs.selectedEmployeeIndex = run.SelectedEmployeeIndex;
    inputs.templateUserId = run.TemplateUserId;
    inputs.templateType = run.TemplateType;
    inputs.templateCount = run.TemplateCount;
    inputs.templateIndex = run.TemplateIndex;
    inputs.templateUploadFailed = run.BioUploadFailed;
    inputs.templateRequiredPending = run.TemplateRequiredPending;
    inputs.justRegistered = run.JustRegisteredPending;
    inputs.newSiteClock = run.NewSiteClock;
    inputs.siteClockBeforeChange = run.SiteClockBeforeChange;
    inputs.firmwareUploadStart = run.FirmwareUploadStart;
    inputs.commandLineCommandName = run.CommandLineCommandName;
    return inputs;
}

void keepFindings(model::CommsRunState& run, const model::ClockFindings& learned) {
    keep(run.ClockingsPending, learned.clockingsPending);
    keep(run.TemplateRequiredPending, learned.templateRequired);
    keep(run.JustRegisteredPending, learned.justRegistered);
    keep(run.TemplateUserId, learned.templateUserId);
    keep(run.TemplateType, learned.templateType);
    keep(run.TemplateCount, learned.templateCount);
    keep(run.TemplateIndex, learned.templateIndex);
    keep(run.TemplateAvailable, learned.templateAvailable);
    keep(run.BioUploadFailed, learned.templateUploadFailed);
    keep(run.ClockReplyText, learned.replyText);
    keep(run.TestSerialNumber, learned.serialNumber);
    keep(run.TestFirmwareVersion, learned.firmwareVersion);
    keep(run.AlarmMainsFail, learned.mainsFailed);
    keep(run.FaceDeviceKey, learned.deviceKey);
    if (!learned.alarmErrorLines.isEmpty()) {
        run.RunErrorList += learned.alarmErrorLines;
        run.RunErrorFlag = true;
    }
    keep(run.ResyncHoldTime, learned.resyncHoldUntil);
    keep(run.UploadLinesAccepted, learned.uploadLinesAccepted);
    keep(run.RecordsFileMode, learned.recordsFileMode);
}

} // namespace kl::comms
