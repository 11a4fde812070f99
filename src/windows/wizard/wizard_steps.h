#pragma once

#include <QString>

namespace kl::windows::wizard {

// The setup wizard's seventeen steps, 0 to 16, as a pure machine: which step Next and Back
// lead to and what the window must do on the way. The window draws the steps and carries the
// actions out.
inline constexpr int WizardStepCount = 17;
// Back on the first step leaves the wizard and the program.
inline constexpr int ExitWizardStep = -1;

enum class YesNo { None, Yes, No };
enum class NetworkChoice { None, TcpIp, Serial, HostName };

// The answers the window's controls hold when Next is pressed.
struct WizardAnswers {
    YesNo autoDlsUpdate = YesNo::None;
    YesNo yesNo = YesNo::None; // the cloud question of step 3 and the clocks question of step 6
    YesNo anotherClock = YesNo::None;
    NetworkChoice network = NetworkChoice::None;
    QString ipAddress;
    QString hostName;
    QString consumerKey;
    QString linkType; // the cloud link's interface type, which sets the consumer key's rule
};

// What the window stores or shows on a Next before it draws the following step.
enum class WizardAction {
    None,
    UpdateTimeZonesAndSave, // step 1 "Yes": the online update, then the settings saved
    KeepTimeZonesAndSave,   // step 1 "No"
    StoreHostZoneAndSave,
    CloudLinkOn,
    CloudLinkOff,
    StoreConsumerKeyAndCloudClock,
    StoreApiModeAndCommands,
    NetworkSerial,
    NetworkTcpIp,
    NetworkHostName,
    RefuseConsumerKey,
    RefuseIpAddress,
    RefuseHostName,
    NextClock,
    Done,
};

struct WizardTransition {
    int step = 0;
    WizardAction action = WizardAction::None;
};

// Next on `step` with `answers`. Done keeps the step: the wizard ends instead of drawing.
WizardTransition nextTransition(int step, const WizardAnswers& answers);

// The fixed step Back leads to from `step` (not the step last shown); ExitWizardStep on 0.
// Steps 12, 14 and 16 stay where they are.
int backStep(int step);

// The number a person sees on `step`, counted along the steps one walk through the wizard
// shows: the two cloud steps (4, 5) count only with `cloudSteps`, and the three ways of giving
// a clock's address (11, 13, 15; 12 stands with them) are one step. shownStepCount is the
// number of the last.
int shownStepNumber(int step, bool cloudSteps);
int shownStepCount(bool cloudSteps);

// The address check of step 11: a dotted IPv4 address of four parts, each 0 to 255.
bool wizardIpAddressValid(const QString& text);
// The host-name check of step 15: what every run takes as a clock's host name
// (device_common::canNameHost).
bool wizardHostNameValid(const QString& text);

} // namespace kl::windows::wizard
