#include "settings/export_keys.h"

#include "model/settings_record.h"
#include "platform/program_folder.h"
#include "settings/desktop_product.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

const QString UnusedSlotFormat = QStringLiteral("-");

QString slotKey(const char* stem, int slot) {
    return QLatin1String(stem) + QString::number(slot);
}

} // namespace

void readExportFolders(SettingsKeyReader& in, SettingsRecord& s) {
    for (int n = 0; n < ExportSlotCount; ++n)
        s.ClockImportExportDir[n] = in.folder(DataSection, slotKey("ClockImportExportDir", n));
}

void readExportSwitches(SettingsKeyReader& in, SettingsRecord& s) {
    s.LockPrimaryExportToTempovant = in.flag(DataSection, "LockPrimaryExportToTempovant", false);
    s.LockoutEnabled = in.flag(DataSection, "LockoutEnabled", false);
    s.CreateZeoLengthExportsEnabled = in.flag(DataSection, "CreateZeoLengthExportsEnabled", true);
}

void readExportSlots(SettingsKeyReader& in, SettingsRecord& s) {
    for (int n = 0; n < ExportSlotCount; ++n) {
        s.TransFileFormat[n] = in.text(DataSection, slotKey("TransFileFormat", n));
        if (s.TransFileFormat[n].compare(QLatin1String("-Not Used-"), Qt::CaseInsensitive) == 0)
            s.TransFileFormat[n] = UnusedSlotFormat;
        s.ClientID[n] = in.text(DataSection, slotKey("ClientID", n));
        s.ClientName[n] = in.text(DataSection, slotKey("ClientName", n));
        s.ServerID[n] = in.text(DataSection, slotKey("ServerID", n));
        s.ContactName[n] = in.text(DataSection, slotKey("ContactName", n));
        s.ContactEmail[n] = in.text(DataSection, slotKey("ContactEmail", n));
        s.ContactPhone[n] = in.text(DataSection, slotKey("ContactPhone", n));
        s.ADPTestMode[n] = in.flag(DataSection, slotKey("ADPTestMode", n), false);
        s.NotesEnabled[n] = in.flag(DataSection, slotKey("NotesEnabled", n), false);
    }
}

void applyExportFallbacks(app::AppContext& app, SettingsKeyReader& in, SettingsRecord& s) {
    if (s.ClockImportExportDir[0].isEmpty())
        s.ClockImportExportDir[0] = in.folder(DataSection, "ClockSettingsDir");
    if (s.ClockImportExportDir[0].isEmpty())
        s.ClockImportExportDir[0] = platform::programFolder();
    if (s.TransFileFormat[0].isEmpty())
        s.TransFileFormat[0] = in.textOr(DataSection, "TransFileFormat", "TXT");
    for (int n = 1; n < ExportSlotCount; ++n) {
        if (s.TransFileFormat[n].isEmpty())
            s.TransFileFormat[n] = UnusedSlotFormat;
    }

    s.DatabaseFound = desktopProductInstalled();
    if (!s.DatabaseFound)
        return;
    s.DatabaseFolder = desktopProductDatabaseFolder(app);
    if (!s.LockPrimaryExportToTempovant)
        return;
    if (isUsableDataFolder(s.DatabaseFolder)) {
        s.ClockImportExportDir[0] = s.DatabaseFolder;
        return;
    }
    app.log.subWriteLog(app::GeneralLogsFolder, app::AuditPrefix,
                        QStringLiteral("The primary export folder is not locked to the Tempovant "
                                       "database folder \"%1\": it is not an absolute folder; "
                                       "keeping \"%2\"")
                            .arg(s.DatabaseFolder, s.ClockImportExportDir[0]));
}

void writeExportSwitches(SettingsKeyWriter& out, const SettingsRecord& s) {
    out.flag(DataSection, "LockoutEnabled", s.LockoutEnabled);
    out.flag(DataSection, "CreateZeoLengthExportsEnabled", s.CreateZeoLengthExportsEnabled);
    out.flag(DataSection, "LockPrimaryExportToTempovant", s.LockPrimaryExportToTempovant);
}

void writeExportSlots(SettingsKeyWriter& out, const SettingsRecord& s) {
    for (int n = 0; n < ExportSlotCount; ++n) {
        out.text(DataSection, slotKey("TransFileFormat", n), s.TransFileFormat[n]);
        out.folder(DataSection, slotKey("ClockImportExportDir", n), s.ClockImportExportDir[n]);
        out.text(DataSection, slotKey("ClientID", n), s.ClientID[n]);
        out.text(DataSection, slotKey("ClientName", n), s.ClientName[n]);
        out.text(DataSection, slotKey("ServerID", n), s.ServerID[n]);
        out.text(DataSection, slotKey("ContactName", n), s.ContactName[n]);
        out.text(DataSection, slotKey("ContactEmail", n), s.ContactEmail[n]);
        out.text(DataSection, slotKey("ContactPhone", n), s.ContactPhone[n]);
        out.flag(DataSection, slotKey("ADPTestMode", n), s.ADPTestMode[n]);
        out.flag(DataSection, slotKey("NotesEnabled", n), s.NotesEnabled[n]);
    }
}

} // namespace kl::settings
