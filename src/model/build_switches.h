#pragma once

namespace kl::model {

enum class BuildSwitchId { FactoryTester, FaceTerminalFunctionKeys, FullExportFormats };

// One edition switch: on when the build was configured with its CMake option, unless its
// environment variable says otherwise ("1" on, "0" off). Read on every use, so a test can
// turn it for one case.
class BuildSwitch {
public:
    constexpr explicit BuildSwitch(BuildSwitchId id) : m_id(id) {}
    operator bool() const; // NOLINT(google-explicit-constructor)

private:
    BuildSwitchId m_id;
};

// Features that a special build shows; the standard build has every switch off. A feature
// behind a switch is built all the same: the switch decides only whether it is shown.
namespace BuildSwitches {
// The factory tester's build (-DKL_FACTORY_TESTER=ON, KESTRELINK_FACTORY_TESTER): the hub's
// Factory Tools tile with the factory tools window, the QA reports and back-office frames of
// the application settings window with their checks.
inline constexpr BuildSwitch FactoryTester{BuildSwitchId::FactoryTester};
// The face terminals' function keys frame of the application settings window
// (-DKL_FACE_FUNCTION_KEYS=ON, KESTRELINK_FACE_FUNCTION_KEYS).
inline constexpr BuildSwitch FaceTerminalFunctionKeys{BuildSwitchId::FaceTerminalFunctionKeys};
// Every export format in the application settings window instead of "-" and "TXT"
// (-DKL_FULL_EXPORT_FORMATS=ON, KESTRELINK_FULL_EXPORT_FORMATS).
inline constexpr BuildSwitch FullExportFormats{BuildSwitchId::FullExportFormats};
} // namespace BuildSwitches

} // namespace kl::model
