#pragma once

#include "model/command_code.h"

namespace kl::cloud {

using model::CommandCode;

// The cloud reads command 100 as the check of the account's subscription, for the
// credentials test; no clock list offers it to a cloud clock.
constexpr model::CommandCode CheckSubscription = 100;

// What the dispatcher does with a command in one version and mode: fail it without a request,
// skip it as not applicable (a success), or run its flow.
enum class CloudCell { Fails, Skipped, Runs };

// Where one command runs: in version 1, and in version 2 in Desktop Mode (APIMode 0), in
// Cloud Mode (APIMode 1) and with any other APIMode.
struct CloudCommandRow {
    model::CommandCode command = 0;
    CloudCell version1 = CloudCell::Fails;
    CloudCell desktopMode = CloudCell::Fails;
    CloudCell cloudMode = CloudCell::Fails;
    CloudCell otherMode = CloudCell::Fails;

    // True when the version-2 cell depends on the APIMode.
    bool modeMatters() const { return desktopMode != cloudMode || cloudMode != otherMode; }
};

// The row of `command`; nullptr for a command the cloud fails everywhere.
const CloudCommandRow* cloudCommandRow(model::CommandCode command);

// True for 25, the template upload.
bool blnIsUploadBioImagesCommand(model::CommandCode command);
// True for the commands of Cloud Mode, 18 to 21.
bool blnIsCloudModeCommand(model::CommandCode command);
// True for the commands of Desktop Mode, 22 to 24.
bool blnIsDesktopModeCommand(model::CommandCode command);

} // namespace kl::cloud
