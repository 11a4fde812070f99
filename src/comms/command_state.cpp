/*
 * Carries values between the run state and a command. commandInputs copies the run's current
 * fields into what a command reads, and keepFindings writes what a command learned of its clock
 * back through model::keepLearned. The engine's buildPayload calls them in that order around the
 * payload builder, so later steps of the run see what the builder learned.
 */
#include "comms/command_state.h"

namespace kl::comms {

// Copies field by field; CurrentPayload becomes payload and BioUploadFailed becomes
// templateUploadFailed, the two names that differ.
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
    inputs.newSiteClock = run.NewSiteClock;
    inputs.siteClockBeforeChange = run.SiteClockBeforeChange;
    inputs.firmwareUploadStart = run.FirmwareUploadStart;
    inputs.commandLineCommandName = run.CommandLineCommandName;
    return inputs;
}

void keepFindings(model::CommsRunState& run, const model::ClockFindings& learned) {
    model::keepLearned(run.TemplateUserId, learned.templateUserId);
    model::keepLearned(run.TemplateType, learned.templateType);
    model::keepLearned(run.TemplateCount, learned.templateCount);
    model::keepLearned(run.TemplateIndex, learned.templateIndex);
    model::keepLearned(run.TemplateAvailable, learned.templateAvailable);
    model::keepLearned(run.BioUploadFailed, learned.templateUploadFailed);
    model::keepLearned(run.ClockReplyText, learned.replyText);
    model::keepLearned(run.TestSerialNumber, learned.serialNumber);
    model::keepLearned(run.TestFirmwareVersion, learned.firmwareVersion);
    model::keepLearned(run.AlarmMainsFail, learned.mainsFailed);
    model::keepLearned(run.FaceDeviceKey, learned.deviceKey);
    // Alarm lines are appended to earlier errors, not put in their place, and the flag is only
    // ever set here, so an empty list leaves both as they were.
    if (!learned.alarmErrorLines.isEmpty()) {
        run.RunErrorList += learned.alarmErrorLines;
        run.RunErrorFlag = true;
    }
    model::keepLearned(run.ResyncHoldTime, learned.resyncHoldUntil);
    model::keepLearned(run.UploadLinesAccepted, learned.uploadLinesAccepted);
    // The run's engine reads RecordsFileMode right after this to choose sending an upload file's
    // lines clock by clock.
    model::keepLearned(run.RecordsFileMode, learned.recordsFileMode);
}

} // namespace kl::comms
