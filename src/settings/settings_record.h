#pragma once

#include <QString>

namespace kl::settings {

// The [DETAILS] and [DATA] settings of KVDClock.ini in memory, one field per key, named by
// the key. One instance lives for the whole process (in the application context); it
// starts zeroed and the settings reader fills it.
struct SettingsRecord {
    bool AuditLogEnabled = false;
    bool LogGeneralErrors = false;
    bool LogGeneralApplication = false;
    bool MaintenanceOnExit = false;
    qint32 CleanupOlderThanDays = 0;
    qint32 MaxLogSize = 0;
    bool RepeatEnabled = false;
    bool ResyncPending = false;
};

} // namespace kl::settings
