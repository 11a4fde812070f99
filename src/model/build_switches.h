#pragma once

namespace kl::app {

// The factory tester's switch: on when the build was configured with -DKL_FACTORY_TESTER=ON,
// unless the environment variable KESTRELINK_FACTORY_TESTER says otherwise ("1" on, "0" off).
// Read on every use, so a test can turn it for one case. It converts to bool like the plain
// switches beside it.
class FactoryTesterSwitch {
public:
    operator bool() const; // NOLINT(google-explicit-constructor)
};

// Features that a special build shows; the standard build has every switch off. A feature
// behind a switch is built all the same: the switch decides only whether it is shown.
namespace BuildSwitches {
// The factory tester's build: the hub's Factory Tools tile with the factory tools window, the
// QA reports and back-office frames of the application settings window with their checks.
inline constexpr FactoryTesterSwitch FactoryTester{};
// The face terminals' function keys frame of the application settings window.
constexpr bool FaceTerminalFunctionKeys = false;
// Every export format in the application settings window instead of "-" and "TXT".
constexpr bool FullExportFormats = false;
} // namespace BuildSwitches

} // namespace kl::app
