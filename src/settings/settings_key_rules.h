#pragma once

#include <span>

#include <QString>

#include "model/settings_record.h"
#include "settings/settings_key_entry.h"

namespace kl::settings {

// The rules of [DETAILS] and [DATA] keys that take more than a fixed default: defaults
// decided at load time, clean-ups of stored texts, and the timing codes.

// The time of the load in the general date and time form.
QString generalDateTimeNow(SettingsKeyReader& in);
// The key material's GPRS password.
QString defaultGprsPassword(SettingsKeyReader& in);
// True as soon as one clock just loaded has a site or clock number other than the text "1".
bool clocksAddressedBeyondOneDotOne(SettingsKeyReader& in);
// LocalTimeZone from the older LocalState key: a state code becomes its zone position, a
// number is not taken (empty text), any other text passes unchanged.
QString localZoneFromLegacyState(SettingsKeyReader& in);
// The older single daily time (RepeatTime, read as storedTimeOfDay) stands in for the first
// daily slot: it switches the slot on and gives its time; without it the slot is off at 09:00.
bool legacyRepeatSlotEnabled(SettingsKeyReader& in);
QString firstRepeatSlotTime(SettingsKeyReader& in);

QString trimmedText(const QString& stored);
QString beforeFirstBlank(const QString& stored);
// A stored clock time as "HH:NN" of its time of day, whether it was written that way, with
// seconds or on the 12-hour clock ("02:30:00 PM" reads as "14:30"); a text that is no time is
// kept up to its first blank.
QString storedTimeOfDay(const QString& stored);
// The stored update location, the former web host's moved to the update host.
QString currentAppUpdateUrl(const QString& stored);

struct TimingCode {
    const char* code;
    qint32 value;
};

// Resend period in seconds, re-arm period in seconds, watchdog time-out in minutes; the
// first row of each is its default. Watchdog code 8 is not offered by the notice window but
// is accepted from the file.
inline constexpr TimingCode ReNotifySeconds[] = {
    {"0", 60}, {"1", 300}, {"2", 600}, {"3", 1800}, {"4", 3600}};
inline constexpr TimingCode ReArmSeconds[] = {
    {"0", 3600}, {"1", 21600}, {"2", 43200}, {"3", 86400}};
inline constexpr TimingCode WatchDogMinutes[] = {{"0", 10},  {"1", 30},   {"2", 60},
                                                 {"3", 120}, {"4", 240},  {"5", 480},
                                                 {"6", 960}, {"7", 1920}, {"8", 3840}};

// A [DATA] timing code, stored as held, with the seconds or minutes it stands for. A code
// that matches no row of `table` (an empty one included) is taken as the first row's, so the
// period is always one the table offers.
SettingsKey<model::SettingsRecord> timingCodeKey(const char* name,
                                                 QString model::SettingsRecord::*code,
                                                 qint32 model::SettingsRecord::*value,
                                                 std::span<const TimingCode> table);

} // namespace kl::settings
