/*
 * Supports the log settings window: folder paths and status lines, clearing folders, stepping
 * number boxes and checking them on save. Both number boxes share the range 1 to 999, used by
 * checkSetting on save and by stepLogBox on each arrow click. validateLogSettings writes flags and
 * numbers straight into the records it is given. maintenanceNeedsDailySlot then reads the stored
 * repeat flags to see whether maintenance would ever run.
 */
#include "settings_tools/log_folders.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "base/value_helpers.h"
#include "model/ext_db_settings.h"
#include "model/settings_record.h"
#include "platform/file_in_use.h"
#include "platform/private_folder.h"
#include "platform/program_folder.h"

namespace kl::settings_tools {

using namespace Qt::StringLiterals;

namespace {

constexpr int LowestSetting = 1;
constexpr int HighestSetting = 999;

// The C locale leaves out group separators by default; resetting the options turns them on, so
// 1,234,567 bytes show as "1,235" KB and "1.2" MB.
QString grouped(double value, int decimals) {
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value, 'f', decimals);
}

// One number box: its whole number when it reads as one inside 1 to 999.
std::optional<LogFailure> checkSetting(const QString& text, qint32& target, const QString& missing,
                                       const QString& range, const QString& focus) {
    // A text that is not numeric gets the "must be set" message; one that is numeric but out of
    // range gets the range message.
    if (!base::blnIsNumericText(text))
        return LogFailure{missing, focus};
    const std::optional<qint16> whole = base::wholeNumber16(text);
    if (!whole || *whole < LowestSetting || *whole > HighestSetting)
        return LogFailure{range, focus};
    // The target is written only when the text passes, so a failing box leaves the record's old
    // value.
    target = *whole;
    return std::nullopt;
}

} // namespace

QString logFolderPath(const QString& folderName) {
    return platform::programPath(u"Logs/"_s + folderName);
}

std::optional<QString> logFolderStatus(const QString& folderPath) {
    // When the folder cannot be made or found, no status line is given at all.
    if (!platform::makePrivateFolder(folderPath))
        return std::nullopt;
    QDir folder(folderPath);
    qint64 count = 0;
    qint64 total = 0;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        ++count;
        total += file.size();
    }
    // Empty files still count as EMPTY, since only the byte total is tested.
    if (total == 0)
        return u"Status: EMPTY"_s;
    return u"Status: Number of Log Files: %1 Total Size: %2 KB (%3 MB)"_s.arg(count).arg(
        grouped(double(total) / 1e3, 0), grouped(double(total) / 1e6, 1));
}

bool clearLogFolder(const QString& folderPath, QString& failure) {
    QDir folder(folderPath);
    if (!folder.exists())
        return true;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Files deleted before the failing one stay deleted.
        if (!platform::removeFileUnlessInUse(file.absoluteFilePath(), failure))
            return false;
    }
    return true;
}

QString stepLogBox(const QString& text, int defaultValue, bool up) {
    // With text "abc", default 30 and up, the result is "31"; "999" with up stays "999".
    const QString start = base::blnIsNumericText(text) ? text : QString::number(defaultValue);
    const std::optional<qint16> whole = base::wholeNumber16(start);
    // When even the start text gives no whole number, the box keeps its text.
    if (!whole)
        return text;
    int n = *whole;
    if (up && n < HighestSetting)
        ++n;
    else if (!up && n > LowestSetting)
        --n;
    return QString::number(n);
}

std::optional<LogFailure> validateLogSettings(const LogForm& form, model::SettingsRecord& s,
                                              model::ExtDbSettingsRecord& e) {
    s.MaintenanceOnExit = form.maintenanceOnExit;
    s.AuditLogEnabled = form.auditLogEnabled;
    s.LogGeneralErrors = form.logGeneralErrors;
    s.LogGeneralApplication = form.logGeneralApplication;
    e.DBAppLogEnabled = form.dbAppLogEnabled;
    e.LogDataBaseApplication = form.logDataBaseApplication;
    e.LogDataBaseTransactions = form.logDataBaseTransactions;
    // Both boxes are checked before one failure is chosen, so a box that passes is stored even
    // when the other fails.
    const std::optional<LogFailure> days = checkSetting(
        form.cleanDays, s.CleanupOlderThanDays, u"Cleanup days must be set"_s,
        u"Cleanup days setting must be between 1 - 999\r\n(30 recommended)"_s, u"txtCleanDays"_s);
    const std::optional<LogFailure> size = checkSetting(
        form.maxLogSize, s.MaxLogSize, u"Max size must be set"_s,
        u"Max application logs must be between 1 - 999\r\n(100 recommended)"_s, u"txtMaxLogSize"_s);
    return size ? size : days;
}

bool maintenanceNeedsDailySlot(const model::SettingsRecord& s) {
    // True when any repeat profile slot is enabled.
    const bool anySlot = std::find(s.RepeatProfileEnabled.begin(), s.RepeatProfileEnabled.end(),
                                   true) != s.RepeatProfileEnabled.end();
    return s.RepeatEnabled && s.MaintenanceOnExit && !anySlot;
}

} // namespace kl::settings_tools
