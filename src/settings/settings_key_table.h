#pragma once

#include <span>

#include <QString>

#include "model/settings_record.h"
#include "settings/settings_key_entry.h"

namespace kl::settings {

// Defaults whose values are ours to choose.
// The base location of downloads: the update host and "/Firmware/", without a scheme. A
// stored value naming the former web host is moved to it.
inline const QString DefaultAppUpdateURL = QStringLiteral("update.kestrelink.invalid/Firmware/");
inline const QString FormerAppUpdateURL = QStringLiteral("www.kestrelink.invalid/Firmware/");
// The host of the face terminals' callback addresses.
inline const QString DefaultFaceTerminalPortalHost = QStringLiteral("portal.kestrelink.invalid");
inline const QString DefaultGprsAccessPoint = QStringLiteral("internet");
inline const QString DefaultAlarmSender = QStringLiteral("kestrelink@alarms.kestrelink.invalid");

// Every [DETAILS] and [DATA] key, in the order the save writes them (which is the order of
// a new file's lines); the load reads them in the same order, the clock-dependent key after
// the clock table.
std::span<const SettingsKey<model::SettingsRecord>> settingsKeys();

} // namespace kl::settings
