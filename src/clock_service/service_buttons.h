#pragma once

#include <optional>

#include <QString>

#include "clock_service/service_command.h"

namespace kl::devices::zk {
class ZkSdkInterface;
}

namespace kl::clock_service {

// What the clock window's service buttons reach besides the command runner.
struct ClockServicePeers {
    // The client of the ZKTeco clocks; without one their administrators cannot be removed.
    devices::zk::ZkSdkInterface* zkClock = nullptr;
};

// Titles of the service buttons' failure boxes.
namespace ServiceBoxTitle {
inline const QString Command = QStringLiteral("TimeClock Command");
} // namespace ServiceBoxTitle

// Runs `command` on the clock at `clockIndex` (blnRunClockCommand) and, when the clock did
// not accept it, shows the failure box titled `failureTitle` ("Sorry Time Clock command
// failed." or `failureLine`, then the support line). True when the command succeeded.
bool blnRunServiceCommand(state::AppContext& app,
                          const settings_tools::ClockCommandRunner& runCommand, qint16 clockIndex,
                          model::CommandCode command, const QString& failureTitle,
                          const QString& failureLine = {});

// "Remove all admin users" of an R7-series clock: after the warning, command 43; success
// writes the "Admins are now removed" progress line.
void cmdRemoveR7SeriesAdmin(state::AppContext& app,
                            const settings_tools::ClockCommandRunner& runCommand,
                            qint16 clockIndex);

// "Set Velda": the partner edition's dealer name and slogan, command 42.
void cmdVeldaVersion(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                     qint16 clockIndex);

// "Reset Dealer": the maker's own dealer texts (42), then the logo's removal (46) only when
// those were taken; one failure box at most.
void cmdFactoryDefaultVersion(state::AppContext& app,
                              const settings_tools::ClockCommandRunner& runCommand,
                              qint16 clockIndex);

// "Set R7-PROX" and its three neighbours: `model` as the clock's model variant, command 41.
void cmdSetR7Model(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                   qint16 clockIndex, const QString& model);

// "Set Prox": after its question, a face terminal's external proximity reader (51).
void cmdSetExternalProx(state::AppContext& app,
                        const settings_tools::ClockCommandRunner& runCommand, qint16 clockIndex);

// "Configure Uface defaults": after its question, the defaults (49) and then the reset (50)
// only when the defaults were taken; one failure box at most.
void cmdSetMode(state::AppContext& app, const settings_tools::ClockCommandRunner& runCommand,
                qint16 clockIndex);

// "Get Serial#": command 47. The key the terminal gave, or nothing after a failure (its box
// shown).
std::optional<QString> cmdGetSerialNumber(state::AppContext& app,
                                          const settings_tools::ClockCommandRunner& runCommand,
                                          qint16 clockIndex);

// The question every factory button of the face terminals asks first: Yes/No, question icon,
// No by default, title "Time clock Settings". True for Yes.
bool blnFactoryQuestion(const QString& question);

// Warning "A" of the administrator removals; true for Yes.
bool blnRemoveAdminsConfirmed();

// The box that ends a change of the clock's configuration (title "Time Clock Configuration"):
// "Time Clock configuration has changed." or the "Couldn't change" text, then after an empty
// line `more` when it is not empty.
void showConfigurationOutcome(bool changed, const QString& more = {});

// The progress line of an administrator removal: "Clock # ", `label` and `ending`.
QString adminRemovalLine(const QString& label, const QString& ending);

} // namespace kl::clock_service
