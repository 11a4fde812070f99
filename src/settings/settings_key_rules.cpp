/*
 * Supplies the load-time defaults and stored-text rules that settings key entries use. The
 * deciders take a SettingsKeyReader and consult the application context or other keys. The rules
 * rewrite a non-empty stored text. timingCodeKey builds a whole entry that keeps a code text and
 * its number in step through a lookup table.
 */
#include "settings/settings_key_rules.h"

#include "base/time_of_day.h"
#include "base/value_helpers.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "settings/legacy_state_codes.h"
#include "settings/settings_key_table.h"
#include "state/app_context.h"

namespace kl::settings {

// Decided per load, so each empty key gets the clock reading taken at the moment it is read.
QString generalDateTimeNow(SettingsKeyReader&) {
    return base::strGeneralDateTime(platform::Clock::now());
}

// readSettingsFile loads the key material before reading any key, so this value is already set
// when the default is asked for.
QString defaultGprsPassword(SettingsKeyReader& in) {
    return in.app().keys.DefaultGprsPassword;
}

// Reads the live clock table, so it is only meaningful as an AfterClocks default. An empty table,
// or one whose every clock is site "1" clock "1", gives false. The text match is exact, so "01"
// counts as beyond.
bool clocksAddressedBeyondOneDotOne(SettingsKeyReader& in) {
    for (const model::ClockRecord& clock : in.app().ClockTable) {
        if (clock.SiteNumber != QLatin1String("1") || clock.ClockNumber != QLatin1String("1"))
            return true;
    }
    return false;
}

QString localZoneFromLegacyState(SettingsKeyReader& in) {
    const QString localState = in.text(DataSection, QStringLiteral("LocalState"));
    // A numeric LocalState gives no default. A recognised legacy state gives its zone index as
    // text. Any other text is passed through as it stands.
    if (base::blnIsNumericText(localState))
        return QString();
    if (const std::optional<int> zone = legacyStateZoneIndex(localState))
        return QString::number(*zone);
    return localState;
}

namespace {

QString legacyRepeatTime(SettingsKeyReader& in) {
    return storedTimeOfDay(in.text(DataSection, QStringLiteral("RepeatTime")));
}

} // namespace

bool legacyRepeatSlotEnabled(SettingsKeyReader& in) {
    return !legacyRepeatTime(in).isEmpty();
}

QString firstRepeatSlotTime(SettingsKeyReader& in) {
    const QString legacy = legacyRepeatTime(in);
    // Falls back to "09:00" when the old RepeatTime key was empty or reduced to nothing.
    return legacy.isEmpty() ? QStringLiteral("09:00") : legacy;
}

QString trimmedText(const QString& stored) {
    return stored.trimmed();
}

// With no blank the whole text comes back; a leading blank gives empty, e.g. " 9:00" becomes "".
QString beforeFirstBlank(const QString& stored) {
    return stored.section(QLatin1Char(' '), 0, 0);
}

// A parsable time is rebuilt as two-digit hour and minute, e.g. hour 9 minute 5 gives "09:05".
QString storedTimeOfDay(const QString& stored) {
    if (const std::optional<QTime> time = base::timeOfDayFromText(stored)) {
        QString text;
        base::appendDigits(text, time->hour(), 2);
        text += u':';
        base::appendDigits(text, time->minute(), 2);
        return text;
    }
    // Unparsable text keeps only its first word, e.g. "later today" becomes "later".
    return beforeFirstBlank(stored);
}

QString currentAppUpdateUrl(const QString& stored) {
    // The match is case-insensitive; any other stored text is kept as it is.
    return stored.compare(FormerAppUpdateURL, Qt::CaseInsensitive) == 0 ? DefaultAppUpdateURL
                                                                        : stored;
}

SettingsKey<model::SettingsRecord> timingCodeKey(const char* name,
                                                 QString model::SettingsRecord::*code,
                                                 qint32 model::SettingsRecord::*value,
                                                 std::span<const TimingCode> table) {
    const QString key = QLatin1String(name);
    return {DataSection, key,
            [=](SettingsKeyReader& in, model::SettingsRecord& s) {
                s.*code = in.text(DataSection, key);
                // A code matched case-insensitively keeps its stored spelling, while the value is
                // taken from the matching row.
                for (const TimingCode& row : table) {
                    if ((s.*code).compare(QLatin1String(row.code), Qt::CaseInsensitive) == 0) {
                        s.*value = row.value;
                        return;
                    }
                }
                // An empty or unknown code falls back to the first row for both code and value, so
                // the table must not be empty. Only the code is written; the value is always
                // rederived on read.
                s.*code = QLatin1String(table.front().code);
                s.*value = table.front().value;
            },
            [=](SettingsKeyWriter& out, const model::SettingsRecord& s) {
                out.text(DataSection, key, s.*code);
            }};
}

} // namespace kl::settings
