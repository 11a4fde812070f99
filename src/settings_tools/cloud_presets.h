#pragma once

#include <QString>

namespace kl::model {
struct SettingsRecord;
struct ExtDbSettingsRecord;
} // namespace kl::model

namespace kl::settings_tools {

// Points every cloud address at one environment of the cloud service, `baseAddress`
// ("https://" and its host): the back-office and API endpoints, and the face terminals'
// callback addresses under it with their welcome text.
void applyCloudPreset(const QString& baseAddress, model::SettingsRecord& s,
                      model::ExtDbSettingsRecord& e);

// Copies the face terminals' callback addresses and welcome text from `from` into `to`.
void copyFaceTerminalAddresses(const model::SettingsRecord& from, model::SettingsRecord& to);

} // namespace kl::settings_tools
