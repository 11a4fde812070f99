#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
} // namespace kl::state
namespace kl::app {

// The help topic each window opens with F1 or its help image.
namespace HtmlHelpContexts {
constexpr int frmComms = 1600;
constexpr int frmApplicationSettingsTab0 = 1185;
constexpr int frmApplicationSettingsTab1 = 1281;
constexpr int frmApplicationSettingsTab2 = 444;
constexpr int frmApplicationSettingsTab4 = 592;
constexpr int frmApplicationSettingsOthersTab = 730;
constexpr int frmEventNoticeSettings = 1045;
constexpr int frmRepeatSettings = 836;
constexpr int frmMaintenance = 1900;
constexpr int frmTimeZoneSettings = 891;
constexpr int frmTimeClockSettings = 949;
constexpr int frmLogSettings = 982;
constexpr int frmEmployees = 1108;
constexpr int frmRegionSettings = 1600;
constexpr int frmTemplateSettings = 1600;
constexpr int frmFactory = 1108;
constexpr int frmWizard = 0;
} // namespace HtmlHelpContexts

// The user-guide page (a file name in the help folder) that `topic` opens from the window
// named `windowName`. Windows that share a topic number each have their own page, so the
// window's name picks among them; a topic of no window opens the guide's contents page.
QString helpPageOf(int topic, const QString& windowName);

// Opens the help window at the page of `topic` for the window `windowName`; a failure (no
// help window, a missing page) is reported without a box.
void subShowHelpTopic(state::AppContext& app, int topic, const QString& windowName);

} // namespace kl::app
