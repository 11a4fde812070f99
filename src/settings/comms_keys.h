#pragma once

#include <vector>

#include <QString>

namespace kl::app {
struct AppContext;
}

namespace kl::settings {

class SettingsKeyReader;
class SettingsKeyWriter;
struct ClockRecord;
struct SettingsRecord;

// The communication, command and device keys of [DATA]: the command profile, the legacy
// link's local end point, the GPRS and modem values, poll and biometric options, the remote
// relay, the clock menu keys, the function keys, the site/unit and legacy job-costing
// switches and the callback addresses given to face terminals. The settings load runs the
// reading steps in its reading order; the save writes the keys in its writing order, using
// the writers below for the keys that need more than their field.

// The host of the face terminals' callback addresses when none are stored.
inline const QString DefaultFaceTerminalPortalHost = QStringLiteral("portal.kestrelink.invalid");
// The GPRS access point when none is stored.
inline const QString DefaultGprsAccessPoint = QStringLiteral("internet");

// Commands (kept scrambled), LocalIP, the GPRS keys (the password unscrambled, the key
// material's default password when it is empty), LocalIPPort, RemoteIPPort, PaginationSize.
void readNetworkKeys(app::AppContext& app, SettingsKeyReader& in, SettingsRecord& s);

// The modem keys, NewBioImageAction, CommsIntegrityCheckEbabled, AutoDHCP and the poll and
// biometric switches, each with its default.
void readDeviceKeys(SettingsKeyReader& in, SettingsRecord& s);

// RemoteRelayChannel, RemoteRelayPeriodInMin and the seven face-terminal keys.
void readRelayAndFaceTerminalKeys(SettingsKeyReader& in, SettingsRecord& s);

// The keys read after the clock table: LegacySiteUnitEnabled (when the file has no value,
// true as soon as one clock's site or clock number is not the text "1"),
// R7LegacyJobCostingEnabled, the two menu keys ("0" when empty, trimmed) and the five
// function key switches (default true).
void readClockDependentKeys(SettingsKeyReader& in, const std::vector<ClockRecord>& clocks,
                            SettingsRecord& s);

// The GPRS password, trimmed and scrambled, under "GPRS_PassWord".
void writeGprsPassword(app::AppContext& app, SettingsKeyWriter& out, const SettingsRecord& s);

// The seven face-terminal keys in record order.
void writeFaceTerminalKeys(SettingsKeyWriter& out, const SettingsRecord& s);

// FunctionKeyEnabled0 to FunctionKeyEnabled4.
void writeFunctionKeys(SettingsKeyWriter& out, const SettingsRecord& s);

} // namespace kl::settings
