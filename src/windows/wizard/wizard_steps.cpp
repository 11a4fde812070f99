/*
 * Holds the wizard's step logic apart from any widget. nextTransition maps the current step and
 * the answers to the next step and the action frmWizard must carry out. backStep reads a fixed
 * table for Previous, and shownStepNumber turns a step into the number shown in the title. A
 * refused consumer key, IP address or host name returns the same step with a Refuse action, so the
 * page stays put.
 */
#include "windows/wizard/wizard_steps.h"

#include <array>

#include "device_common/clock_address_check.h"
#include "settings/app_settings_form.h"

namespace kl::windows::wizard {

namespace {

// With no network chosen the wizard stays on step 10 and takes no action.
WizardTransition networkTransition(NetworkChoice network) {
    switch (network) {
    case NetworkChoice::Serial:
        return {13, WizardAction::NetworkSerial};
    case NetworkChoice::TcpIp:
        return {11, WizardAction::NetworkTcpIp};
    case NetworkChoice::HostName:
        return {15, WizardAction::NetworkHostName};
    case NetworkChoice::None:
        break;
    }
    return {10, WizardAction::None};
}

} // namespace

WizardTransition nextTransition(int step, const WizardAnswers& answers) {
    switch (step) {
    case 0:
        return {1, WizardAction::None};
    case 1:
        // Both answers move on to step 2 and both save; only the action differs.
        return {2, answers.autoDlsUpdate == YesNo::Yes ? WizardAction::UpdateTimeZonesAndSave
                                                       : WizardAction::KeepTimeZonesAndSave};
    case 2:
        return {3, WizardAction::StoreHostZoneAndSave};
    case 3:
        return answers.yesNo == YesNo::Yes ? WizardTransition{4, WizardAction::CloudLinkOn}
                                           : WizardTransition{6, WizardAction::CloudLinkOff};
    case 4:
        return settings::consumerKeyRefusal(answers.linkType, answers.consumerKey)
                   ? WizardTransition{4, WizardAction::RefuseConsumerKey}
                   : WizardTransition{5, WizardAction::StoreConsumerKeyAndCloudClock};
    case 5:
        return {6, WizardAction::StoreApiModeAndCommands};
    case 6:
        return {answers.yesNo == YesNo::Yes ? 7 : 16, WizardAction::None};
    case 7:
    case 8:
    case 9:
        return {step + 1, WizardAction::None};
    case 10:
        return networkTransition(answers.network);
    case 11:
        return wizardIpAddressValid(answers.ipAddress)
                   ? WizardTransition{14, WizardAction::None}
                   : WizardTransition{11, WizardAction::RefuseIpAddress};
    case 13:
        return {14, WizardAction::None};
    case 14:
        return answers.anotherClock == YesNo::Yes ? WizardTransition{7, WizardAction::NextClock}
                                                  : WizardTransition{16, WizardAction::None};
    case 15:
        return wizardHostNameValid(answers.hostName)
                   ? WizardTransition{14, WizardAction::None}
                   : WizardTransition{15, WizardAction::RefuseHostName};
    case 16:
        return {16, WizardAction::Done};
    default:
        // Unlisted steps, step 12 among them, stay where they are.
        return {step, WizardAction::None};
    }
}

int backStep(int step) {
    // Previous does not always undo Next. From step 5 or 6 it returns to the link question, step
    // 3. From step 8 it goes to 6 and from step 9 to 7, while steps 12, 14 and 16 map to
    // themselves.
    static constexpr std::array<int, WizardStepCount> Back = {
        ExitWizardStep, 0, 1, 2, 3, 3, 3, 6, 6, 7, 9, 10, 12, 10, 14, 10, 16};
    // Out-of-range steps come back unchanged.
    if (step < 0 || step >= WizardStepCount)
        return step;
    return Back[size_t(step)];
}

int shownStepNumber(int step, bool cloudSteps) {
    // The steps in the order one walk shows them, the address steps sharing a place.
    static constexpr std::array<int, WizardStepCount> Place = {0, 1,  2,  3,  4,  5,  6,  7, 8,
                                                               9, 10, 11, 11, 11, 12, 11, 13};
    if (step < 0 || step >= WizardStepCount)
        return step + 1;
    const int place = Place[size_t(step)];
    // Without the cloud link, steps 4 and 5 are never shown, so every place from 4 on drops by 2.
    // Step 6 shows as 5 rather than 7, and step 16 as 12 rather than 14.
    const int cloudStepsLeftOut = cloudSteps || place < 4 ? 0 : 2;
    return place + 1 - cloudStepsLeftOut;
}

int shownStepCount(bool cloudSteps) {
    // The count is the number shown for the last step, so it follows the cloud link in the same
    // way.
    return shownStepNumber(WizardStepCount - 1, cloudSteps);
}

bool wizardIpAddressValid(const QString& text) {
    return device_common::isIPv4Address(text.trimmed());
}

bool wizardHostNameValid(const QString& text) {
    return device_common::canNameHost(text);
}

} // namespace kl::windows::wizard
