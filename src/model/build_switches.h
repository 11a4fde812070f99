#pragma once

namespace kl::app {

// Features that a special build shows; the standard build has every switch off. A feature
// behind a switch is built all the same: the switch decides only whether it is shown.
namespace BuildSwitches {
// The factory tester's build: the hub's Factory Tools tile, the QA reports and back-office
// frames of the application settings window with their checks.
constexpr bool FactoryTester = false;
// The face terminals' function keys frame of the application settings window.
constexpr bool FaceTerminalFunctionKeys = false;
// Every export format in the application settings window instead of "-" and "TXT".
constexpr bool FullExportFormats = false;
} // namespace BuildSwitches

} // namespace kl::app
