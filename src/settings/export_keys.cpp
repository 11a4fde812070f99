/*
 * Normalises stored slot formats and fills the gaps left in the export slots once the [DATA] keys
 * are read. When the desktop product is installed and the lock setting is on, slot 0 is then tied
 * to the product's database folder. A folder that cannot be used is logged and added to the load
 * notices instead of being taken.
 */
#include "settings/export_keys.h"

#include "model/settings_record.h"
#include "platform/program_folder.h"
#include "settings/desktop_product.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

QString exportFormatAsStored(const QString& stored) {
    return stored.compare(QLatin1String("-Not Used-"), Qt::CaseInsensitive) == 0 ? UnusedSlotFormat
                                                                                 : stored;
}

void applyExportFallbacks(state::AppContext& app, SettingsKeyReader& in, model::SettingsRecord& s) {
    // The older key is tried before the program folder, so a file written with that key keeps its
    // folder.
    if (s.ClockImportExportDir[0].isEmpty())
        s.ClockImportExportDir[0] = in.folder(DataSection, "ClockSettingsDir");
    if (s.ClockImportExportDir[0].isEmpty())
        s.ClockImportExportDir[0] = platform::programFolder();
    if (s.TransFileFormat[0].isEmpty())
        s.TransFileFormat[0] = in.textOr(DataSection, "TransFileFormat", "TXT");
    for (int n = 1; n < model::ExportSlotCount; ++n) {
        if (s.TransFileFormat[n].isEmpty())
            s.TransFileFormat[n] = UnusedSlotFormat;
    }

    s.DatabaseFound = desktopProductInstalled();
    if (!s.DatabaseFound)
        return;
    s.DatabaseFolder = desktopProductDatabaseFolder(app);
    // With the lock off, DatabaseFolder is recorded but slot 0 keeps its own folder.
    if (!s.LockPrimaryExportToTempovant)
        return;
    // A folder that fails isUsableDataFolder leaves slot 0 on the folder chosen by the keys or
    // fallbacks above.
    if (isUsableDataFolder(s.DatabaseFolder)) {
        s.ClockImportExportDir[0] = s.DatabaseFolder;
        return;
    }
    const QString notice = QStringLiteral("The primary export folder is not locked to the "
                                          "Tempovant database folder \"%1\": it is not an "
                                          "absolute folder; keeping \"%2\"")
                               .arg(s.DatabaseFolder, s.ClockImportExportDir[0]);
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, notice);
    // Recorded in SettingsLoadNotices as well as the audit log.
    app.SettingsLoadNotices << notice;
}

} // namespace kl::settings
