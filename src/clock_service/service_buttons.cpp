/*
 * Carries out the clock window's service buttons for one clock, each as a short sequence. Some
 * buttons ask a question first. Some then put the parameters the command reads into app.R7Model,
 * such as the dealer texts or the model. Every command runs through blnRunServiceCommand, which
 * shows a single failure box with the support line. Chained commands are joined by && or nested
 * ifs, so a later command runs only after the earlier one was accepted, and at most one failure
 * box appears. The question and outcome boxes are shared helpers for the other configuration
 * actions.
 */
#include "clock_service/service_buttons.h"

#include "clock_service/firmware_update.h"
#include "platform/dialogs.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;
namespace Command = model::Command;
namespace Box = platform::MsgBoxStyle;
using platform::MsgBoxAnswer;

namespace {

// Used when a caller gives no failure line of its own.
const QString CommandFailed = u"Sorry Time Clock command failed."_s;
const QString SetDefaultsTitle = u"Set defaults"_s;
const QString RebootingText = u"Success! Uface is now rebooting..."_s;

// The SetDealer command reads these fields, so they must be set just before it runs.
void setDealerTexts(state::AppContext& app, const QString& name, const QString& slogan) {
    app.R7Model.DealerName = name;
    app.R7Model.DealerSlogan = slogan;
}

} // namespace

bool blnRunServiceCommand(state::AppContext& app,
                          const settings_tools::ClockCommandRunner& runCommand, qint16 clockIndex,
                          model::CommandCode command, const QString& failureTitle,
                          const QString& failureLine) {
    if (blnRunClockCommand(app, runCommand, clockIndex, command))
        return true;
    // An empty failureLine selects the generic text; the support line follows either way.
    platform::dialogs().messageBox((failureLine.isEmpty() ? CommandFailed : failureLine) +
                                       u"\r\n"_s + supportLine(),
                                   Box::OkOnly | Box::Information, failureTitle);
    return false;
}

bool blnFactoryQuestion(const QString& question) {
    // DefaultButton2 makes No the default, so pressing Enter declines.
    return platform::dialogs().messageBox(question,
                                          Box::YesNo | Box::Question | Box::DefaultButton2,
                                          u"Time clock Settings"_s) == platform::MsgBoxAnswer::Yes;
}

bool blnRemoveAdminsConfirmed() {
    return platform::dialogs().messageBox(
               u"Warning! You are about to remove all admin users from the time clock "
               u"configuration!\r\n\r\nAre you sure you want to continue?"_s,
               Box::YesNo | Box::Information,
               u"Time Clock Configuration"_s) == platform::MsgBoxAnswer::Yes;
}

void showConfigurationOutcome(bool changed, const QString& more) {
    const QString outcome = changed ? u"Time Clock configuration has changed."_s
                                    : u"Couldn't change Time Clock configuration.\r\n"
                                      u"Please try again, Time Clock my have been in use."_s;
    // `more` is added after a blank line only when it is given, so showConfigurationOutcome(false)
    // shows just the two-line failure text.
    platform::dialogs().messageBox(more.isEmpty() ? outcome : outcome + u"\r\n\r\n"_s + more,
                                   Box::OkOnly | Box::Information, u"Time Clock Configuration"_s);
}

QString adminRemovalLine(const QString& label, const QString& ending) {
    // No separator is added: `ending` brings its own spacing, so label "3" gives "Clock # 3  -
    // Admins are now removed".
    return u"Clock # "_s + label + ending;
}

void cmdRemoveR7SeriesAdmin(state::AppContext& app,
                            const settings_tools::ClockCommandRunner& runCommand,
                            qint16 clockIndex) {
    if (!blnRemoveAdminsConfirmed())
        return;
    // A refused command shows its box under the firmware title and writes no progress line.
    if (!blnRunServiceCommand(app, runCommand, clockIndex, Command::RemoveAdministrators,
                              FirmwareBoxTitle))
        return;
    state::subShowProgressInfo(
        app, adminRemovalLine(app.run.ClockLabel, u"  - Admins are now removed"_s), false);
}

void cmdVeldaVersion(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                     qint16 clockIndex) {
    // Takes the partner texts from the saved settings; no question is asked before they are sent.
    setDealerTexts(app, app.settings.DealerName_Velda, app.settings.DealerSlogan_Velda);
    // The result is not needed here: a failure has already shown its box.
    blnRunServiceCommand(app, runCommand, clockIndex, Command::SetDealer, FirmwareBoxTitle);
}

void cmdFactoryDefaultVersion(state::AppContext& app,
                              const settings_tools::ClockCommandRunner& runCommand,
                              qint16 clockIndex) {
    setDealerTexts(app, u"Tempovant"_s, u"What time did you start work today?"_s);
    // The logo is removed only after the dealer texts were accepted, so a first failure shows one
    // box and stops there.
    if (blnRunServiceCommand(app, runCommand, clockIndex, Command::SetDealer, FirmwareBoxTitle))
        blnRunServiceCommand(app, runCommand, clockIndex, Command::DeleteLogo, FirmwareBoxTitle,
                             u"Sorry delete Logo failed."_s);
}

void cmdSetR7Model(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                   qint16 clockIndex, const QString& model) {
    app.R7Model.Model = model;
    blnRunServiceCommand(app, runCommand, clockIndex, Command::SetModel, FirmwareBoxTitle);
}

void cmdSetExternalProx(state::AppContext& app,
                        const settings_tools::ClockCommandRunner& runCommand, qint16 clockIndex) {
    if (!blnFactoryQuestion(u"Are you sure you want set external HID prox?"_s))
        return;
    // The reboot notice appears only after the clock accepted the command.
    if (blnRunServiceCommand(app, runCommand, clockIndex, Command::SetExternalProximityReader,
                             ServiceBoxTitle::Command))
        platform::dialogs().messageBox(RebootingText, Box::OkOnly | Box::Information,
                                       SetDefaultsTitle);
}

void cmdSetMode(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                qint16 clockIndex) {
    if (!blnFactoryQuestion(u"Are you sure you want set configure clock defaults?"_s))
        return;
    // && stops at the first refused command, so the reset runs only after the defaults were taken.
    if (blnRunServiceCommand(app, runCommand, clockIndex, Command::WriteConfigurationDefaults,
                             ServiceBoxTitle::Command) &&
        blnRunServiceCommand(app, runCommand, clockIndex, Command::ResetDevice,
                             ServiceBoxTitle::Command))
        platform::dialogs().messageBox(RebootingText, Box::OkOnly | Box::Information,
                                       SetDefaultsTitle);
}

std::optional<QString> cmdGetSerialNumber(state::AppContext& app,
                                          const settings_tools::ClockCommandRunner& runCommand,
                                          qint16 clockIndex) {
    if (!blnRunServiceCommand(app, runCommand, clockIndex, Command::ReadDeviceKey,
                              ServiceBoxTitle::Command))
        return std::nullopt;
    // Read only after acceptance, so after a failure no key left from an earlier exchange is
    // returned.
    return app.run.FaceDeviceKey;
}

} // namespace kl::clock_service
