/*
 * Reads the alarm mail and repeat schedule keys of [DATA] into a SettingsRecord, and writes back
 * the numbered slot families. Mail and repeat slots share slotKey, which appends the slot number
 * to a key stem, so "EmailTo" and 3 give "EmailTo3". Timing codes go through readTimingCode, which
 * sets the stored code and its period together, so the record never holds a code without its
 * matching period.
 */
#include "settings/mail_repeat_keys.h"

#include <span>

#include "model/settings_record.h"
#include "settings/settings_keys.h"

namespace kl::settings {

namespace {

// One row of a timing table: the code stored in the file and the period it stands for.
struct TimingCode {
    const char* code;
    qint32 value;
};

// Resend period in seconds, re-arm period in seconds, watchdog time-out in minutes; the
// first row of each is its default. Watchdog code 8 is not offered by the notice window but
// is accepted from the file.
constexpr TimingCode ReNotifySeconds[] = {
    {"0", 60}, {"1", 300}, {"2", 600}, {"3", 1800}, {"4", 3600}};
constexpr TimingCode ReArmSeconds[] = {{"0", 3600}, {"1", 21600}, {"2", 43200}, {"3", 86400}};
constexpr TimingCode WatchDogMinutes[] = {{"0", 10},  {"1", 30},   {"2", 60},
                                          {"3", 120}, {"4", 240},  {"5", 480},
                                          {"6", 960}, {"7", 1920}, {"8", 3840}};

// Both outputs are always set. On a match, code keeps the file's text and value takes the row's
// period, so "3" in the resend table gives 1800. On no match, both fall back to the first row.
void readTimingCode(SettingsKeyReader& in, const char* key, std::span<const TimingCode> table,
                    QString& code, qint32& value) {
    code = in.text(DataSection, key);
    for (const TimingCode& row : table) {
        if (code.compare(QLatin1String(row.code), Qt::CaseInsensitive) == 0) {
            value = row.value;
            return;
        }
    }
    code = QLatin1String(table.front().code);
    value = table.front().value;
}

QString slotKey(const char* stem, int slot) {
    return QLatin1String(stem) + QString::number(slot);
}

// Field 0 at blanks: "09:30 AM" gives "09:30", and text with no blank comes back whole.
QString beforeFirstBlank(const QString& text) {
    return text.section(QLatin1Char(' '), 0, 0);
}

} // namespace

void readMailKeys(SettingsKeyReader& in, SettingsRecord& s) {
    s.UpdateEmployeeTxtEnabled = in.flag(DataSection, "UpdateEmployeeTxtEnabled", false);
    s.EmailFrom = in.textOr(DataSection, "EmailFrom", DefaultAlarmSender);
    s.EmailServerName = in.text(DataSection, "EmailServerName");
    s.EmailServerPort = in.textOr(DataSection, "EmailServerPort", "25");
    s.EmailNotificationMethod = in.textOr(DataSection, "EmailNotificationMethod", "1");
    // Each recipient's enabled switch defaults to off when its key is missing.
    for (int n = 0; n < EmailSlotCount; ++n) {
        s.EmailTo[n] = in.text(DataSection, slotKey("EmailTo", n));
        s.EmailToEnabled[n] = in.flag(DataSection, slotKey("EmailToEnabled", n), false);
    }
    readTimingCode(in, "EmailReNotifySetting", ReNotifySeconds, s.EmailReNotifySetting,
                   s.EmailReNotifySeconds);
    readTimingCode(in, "EmailWatchDogDelay", WatchDogMinutes, s.EmailWatchDogDelay,
                   s.EmailWatchDogMinutes);
    readTimingCode(in, "EmailReArmSetting", ReArmSeconds, s.EmailReArmSetting, s.EmailReArmSeconds);
    s.EmailNotificationEnabled = in.flag(DataSection, "EmailNotificationEnabled", false);
}

void readRepeatKeys(SettingsKeyReader& in, SettingsRecord& s) {
    s.RepeatEnabled = in.flag(DataSection, "RepeatEnabled", false);
    s.RepeatMin = in.textOr(DataSection, "RepeatMin", "30");
    s.RepeatContMin = in.textOr(DataSection, "RepeatContMin", "1");
    s.RepeatOptions = in.text(DataSection, "RepeatOptions");
    s.RepeatContinuousCommands = in.text(DataSection, "RepeatContinuousCommands");
    s.RepeatEvents = in.text(DataSection, "RepeatEvents");
    // The legacy time is read once, before the slot loop, since only slot 0 uses it.
    const QString legacyTime = beforeFirstBlank(in.text(DataSection, "RepeatTime"));

    for (int n = 0; n < RepeatSlotCount; ++n) {
        // Slot 0 inherits the legacy setting only when RepeatTime had text. The slot is then on by
        // default and takes that time while RepeatProfileTime0 is empty.
        const bool legacySlot = n == 0 && !legacyTime.isEmpty();
        s.RepeatProfileEnabled[n] =
            in.flag(DataSection, slotKey("RepeatProfileEnabled", n), legacySlot);
        const QString time = in.text(DataSection, slotKey("RepeatProfileTime", n));
        if (!time.isEmpty())
            s.RepeatProfileTime[n] = beforeFirstBlank(time);
        else
            s.RepeatProfileTime[n] = legacySlot ? legacyTime : QStringLiteral("09:0%1").arg(n);
    }
}

void writeMailRecipients(SettingsKeyWriter& out, const SettingsRecord& s) {
    for (int n = 0; n < EmailSlotCount; ++n) {
        out.text(DataSection, slotKey("EmailTo", n), s.EmailTo[n]);
        out.flag(DataSection, slotKey("EmailToEnabled", n), s.EmailToEnabled[n]);
    }
}

// RepeatTime is not written here, so a file that still has it keeps it. On the next read, slot 0's
// own stored keys take precedence over it.
void writeRepeatListsAndSlots(SettingsKeyWriter& out, const SettingsRecord& s) {
    out.text(DataSection, "RepeatOptions", s.RepeatOptions);
    out.text(DataSection, "RepeatContinuousCommands", s.RepeatContinuousCommands);
    out.text(DataSection, "RepeatEvents", s.RepeatEvents);
    for (int n = 0; n < RepeatSlotCount; ++n) {
        out.flag(DataSection, slotKey("RepeatProfileEnabled", n), s.RepeatProfileEnabled[n]);
        out.text(DataSection, slotKey("RepeatProfileTime", n), s.RepeatProfileTime[n]);
    }
}

} // namespace kl::settings
