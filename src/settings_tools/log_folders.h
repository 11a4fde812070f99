#pragma once

#include <optional>

#include <QString>

namespace kl::model {
struct SettingsRecord;
struct ExtDbSettingsRecord;
} // namespace kl::model

namespace kl::settings_tools {

// <program folder>/Logs/<folderName>, for "General Logs" and "External DataBase Logs".
QString logFolderPath(const QString& folderName);

// The status line of a log folder (created when missing): "Status: EMPTY" when its files hold
// no byte, else "Status: Number of Log Files: <n> Total Size: <KB> KB (<MB> MB)" with the
// sizes in thousands and millions of bytes, grouped by ",". Only files directly inside count.
// Nothing when the folder cannot be listed.
std::optional<QString> logFolderStatus(const QString& folderPath);

// Deletes every file directly inside the folder, whatever its name; subfolders stay. A missing
// folder has nothing to delete. Stops at the first file that cannot be deleted and says which
// in `failure`.
bool clearLogFolder(const QString& folderPath, QString& failure);

// One click of a number box's arrows: a text that is no number first becomes `defaultValue`,
// then the whole number steps by one inside 1 to 999 (at the ends it stays).
QString stepLogBox(const QString& text, int defaultValue, bool up);

// What the log window's controls hold.
struct LogForm {
    bool maintenanceOnExit = false;
    bool auditLogEnabled = false;
    bool logGeneralErrors = false;
    bool logGeneralApplication = false;
    bool dbAppLogEnabled = false;
    bool logDataBaseApplication = false;
    bool logDataBaseTransactions = false;
    QString cleanDays;
    QString maxLogSize;
};

struct LogFailure {
    QString message;
    QString focusControl;
};

// Copies the flags into the records, then checks and stores each number box (1 to 999, a
// decimal rounded half to even); when both fail the size box's failure is the one returned.
// A number too large for the box (such as "9e9") gets the range message.
std::optional<LogFailure> validateLogSettings(const LogForm& form, model::SettingsRecord& s,
                                              model::ExtDbSettingsRecord& e);

// True when the log maintenance is on in repeat mode but no daily slot would run it: the
// window then notes it, and saves all the same.
bool maintenanceNeedsDailySlot(const model::SettingsRecord& s);

} // namespace kl::settings_tools
