#include "settings/settings_file.h"

#include <optional>
#include <utility>

#include <QFile>

#include "base/value_helpers.h"
#include "platform/event_pump.h"
#include "settings/clock_table.h"
#include "settings/export_keys.h"
#include "settings/ext_db_keys.h"
#include "settings/first_run.h"
#include "settings/ini_access.h"
#include "settings/key_material.h"
#include "settings/running_version.h"
#include "settings/settings_key_table.h"
#include "settings/settings_keys.h"
#include "settings/time_zone_section.h"
#include "state/app_context.h"
#include "timezones/time_zone_lines.h"

namespace kl::settings {

namespace {

bool failLoad(state::AppContext& app, QString& failure, const QString& reason) {
    app.SettingsLoadFailed = true;
    failure = QStringLiteral("KVDClock.ini could not be loaded: ") + reason;
    return false;
}

// The site's own zone, for clock lines too old to carry one.
qint16 siteTimeZone(const model::SettingsRecord& s) {
    const std::optional<qint16> zone = base::wholeNumber16(s.LocalTimeZone);
    return zone && *zone >= 0 ? *zone : 0;
}

// What one load reads, taken into the application context only when the whole load succeeded.
struct LoadedSettings {
    model::SettingsRecord settings;
    model::ExtDbSettingsRecord extDb;
    std::vector<model::TimeZoneRecord> zones;
    bool zonesStoppedEarly = false;
};

// Every key read before the clock table, in the reading order.
bool readKeysBeforeClocks(state::AppContext& app, SettingsKeyReader& in, LoadedSettings& loaded) {
    model::SettingsRecord& s = loaded.settings;
    if (!readSettingsKeys(settingsKeys(), KeyReadStep::BeforeClocks, in, s))
        return false;
    applyBuiltInZonesWhenMissing(in, loaded.zones);
    if (!readSettingsKeys(extDbSettingsKeys(), KeyReadStep::BeforeClocks, in, loaded.extDb))
        return false;
    s.RegionMappingEnabled = false;
    applyExportFallbacks(app, in, s);
    timezones::blnReadIniTimeZones(app, strGetIniFileSection(app, timezones::TimeZoneSection),
                                   loaded.zones, loaded.zonesStoppedEarly);
    return !in.failed();
}

// Reads the clock table into a fresh table; the live one is empty meanwhile and gets its
// old clocks back when the read fails.
bool readClockTable(state::AppContext& app, qint16 defaultTimeZone, QString& failure) {
    std::vector<model::ClockRecord> previous = std::move(app.ClockTable);
    app.ClockTable.clear();
    platform::pumpEvents();
    std::vector<model::ClockRecord> clocks;
    if (!readClocksSection(app, defaultTimeZone, clocks, failure)) {
        app.ClockTable = std::move(previous);
        return false;
    }
    app.ClockTable = std::move(clocks);
    return true;
}

// What the save does where a group of keys ends: lets pending events run, and writes the
// clock table or the time-zone table where they stand among the keys.
bool finishKeyGroup(state::AppContext& app, SettingsKeyWriter& out, AfterKeyWrite after,
                    QString& failure) {
    switch (after) {
    case AfterKeyWrite::Nothing:
        return true;
    case AfterKeyWrite::PumpEvents:
        platform::pumpEvents();
        return true;
    case AfterKeyWrite::ClockTable:
        platform::pumpEvents();
        return writeClocksSection(app, out, failure);
    case AfterKeyWrite::TimeZoneTable:
        platform::pumpEvents();
        writeTimeZoneSection(out, app.TimeZoneTable, app.TimeZoneReadStoppedEarly);
        return true;
    }
    return true;
}

// Lets pending events run before the section, then within it where its entries say.
void writeExtDbKeys(SettingsKeyWriter& out, const model::ExtDbSettingsRecord& e) {
    platform::pumpEvents();
    for (const SettingsKey<model::ExtDbSettingsRecord>& key : extDbSettingsKeys()) {
        key.write(out, e);
        if (key.afterWrite == AfterKeyWrite::PumpEvents)
            platform::pumpEvents();
    }
}

// Whether this version's save laid the file out, as the version it notes last says: only a
// whole save writes it, after the clock and time-zone tables. A first start's default file, one
// of an older layout and another program's note none, or another version.
bool laidOutByThisVersion(const platform::ProfileText& file) {
    const std::optional<QString> noted =
        file.value(DetailsSection, QStringLiteral("VersionLastUsed"));
    return noted && *noted == strRunningVersion();
}

void keepFieldsTheLoaderDoesNotRead(const model::SettingsRecord& live,
                                    model::SettingsRecord& loaded) {
    loaded.ResyncPending = live.ResyncPending;
    loaded.ExportPathProblem = live.ExportPathProblem;
    loaded.CommandEnabled = live.CommandEnabled;
    loaded.RepeatProfileState = live.RepeatProfileState;
    loaded.QAPath = live.QAPath;
    loaded.Version = live.Version;
}

} // namespace

bool readSettingsFile(state::AppContext& app, QString& failure) {
    const QString path = kvdClockIniPath();
    app.SettingsLoadNotices.clear();
    // What else the load reads of the file (the clocks, the zones) comes from this parse too.
    const platform::ProfileReadPass reading(app.profiles, path);
    QString reason;
    platform::ProfileText file;
    if (!app.profiles.readText(path, file, reason))
        return failLoad(app, failure, reason);
    const QString noted = file.value(DetailsSection, KeyFingerprintName).value_or(QString());
    if (!loadKeyMaterial(app.profiles, app.keys, reason, NewKeyFile::BuiltInKeys, noted))
        return failLoad(app, failure, reason);
    const std::optional<QString> wizardDue = file.value(DetailsSection, SetupWizardPendingName);
    if (wizardDue && wizardDue->compare(u"True", Qt::CaseInsensitive) == 0)
        app.FirstRunPending = true;

    LoadedSettings loaded{app.settings, app.ExtDbSettings, app.TimeZoneTable};
    SettingsKeyReader in(app, file);
    if (!readKeysBeforeClocks(app, in, loaded))
        return failLoad(app, failure, in.failure());
    if (!readClockTable(app, siteTimeZone(loaded.settings), reason))
        return failLoad(app, failure, reason);
    readSettingsKeys(settingsKeys(), KeyReadStep::AfterClocks, in, loaded.settings);

    keepFieldsTheLoaderDoesNotRead(app.settings, loaded.settings);
    keepWorkerRunState(app.ExtDbSettings, loaded.extDb);
    app.settings = std::move(loaded.settings);
    app.ExtDbSettings = std::move(loaded.extDb);
    app.TimeZoneTable = std::move(loaded.zones);
    app.TimeZoneReadStoppedEarly = loaded.zonesStoppedEarly;
    app.SettingsLoadFailed = false;
    app.SettingsInFile = savedSettingsOf(app);
    app.SettingsFileLaidOut = laidOutByThisVersion(file);
    // A file that notes no key fingerprint yet gets one at the next save.
    app.SettingsInFile->keyFileFound = !noted.isEmpty();
    return true;
}

bool writeSettingsFile(state::AppContext& app, QString& failure) {
    if (app.SettingsLoadFailed) {
        failure = QStringLiteral("KVDClock.ini was not saved: the last load of it failed, and "
                                 "saving now would overwrite it with incomplete settings");
        return false;
    }
    platform::ProfileBatch batch(app.profiles, kvdClockIniPath());
    SettingsKeyWriter out(app);
    model::SettingsRecord& s = app.settings;

    s.Version = strGetIniFileDetail(app, DetailsSection, "Version");
    QString reason;
    for (const SettingsKey<model::SettingsRecord>& key : settingsKeys()) {
        if (key.write)
            key.write(out, s);
        if (!finishKeyGroup(app, out, key.afterWrite, reason)) {
            failure = QStringLiteral("KVDClock.ini was not saved: ") + reason;
            return false;
        }
    }
    writeExtDbKeys(out, app.ExtDbSettings);
    // From now on the file's secrets are under these keys; a start that finds others refuses.
    // Keys that no key file holds yet (a save before any load) are not noted: the file then
    // opens as one from before key files, with the built-in keys.
    if (QFile::exists(keyMaterialPath()))
        out.text(DetailsSection, KeyFingerprintName, keyFingerprint(app.keys));

    if (out.failed() || !batch.commit(reason)) {
        failure = QStringLiteral("KVDClock.ini was not saved: ") +
                  (out.failed() ? out.failure() : reason);
        return false;
    }
    app.SettingsInFile = savedSettingsOf(app);
    app.SettingsFileLaidOut = true;
    return true;
}

model::SavedSettings savedSettingsOf(const state::AppContext& app) {
    model::SavedSettings saved{app.settings,
                               app.ExtDbSettings,
                               app.ClockTable,
                               app.TimeZoneTable,
                               app.TimeZoneReadStoppedEarly,
                               app.keys,
                               QFile::exists(keyMaterialPath())};
    // The run state the file never holds counts as no change.
    keepFieldsTheLoaderDoesNotRead(model::SettingsRecord{}, saved.settings);
    keepWorkerRunState(model::ExtDbSettingsRecord{}, saved.extDb);
    for (model::ClockRecord& clock : saved.clocks)
        clock = model::withoutRunState(std::move(clock));
    return saved;
}

} // namespace kl::settings
