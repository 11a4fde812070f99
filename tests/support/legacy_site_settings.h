#pragma once

#include <QString>

#include "model/settings_record.h"

namespace kl::test {

// The settings the legacy family's fixtures run under: `dataFolder` is export destination 0
// ("TXT"), the audit and general error logs are on, the link checks its frames, and the local
// zone is the zone table's entry 0.
inline void useLegacySiteSettings(model::SettingsRecord& settings, const QString& dataFolder) {
    settings.ClockImportExportDir[0] = dataFolder;
    settings.TransFileFormat[0] = "TXT";
    settings.AuditLogEnabled = true;
    settings.LogGeneralErrors = true;
    settings.CommsIntegrityCheckEbabled = true;
    settings.LocalTimeZone = "0";
}

} // namespace kl::test
