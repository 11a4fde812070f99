/*
 * Tests how the mail and repeat keys of [DATA] load into SettingsRecord and save back, using the
 * fixture's loadFile, save and detail. Each test loads a file text, checks the resulting fields,
 * then saves and reads back the stored key text. The timing keys are stored as codes that load as
 * seconds or minutes through per-key tables, and the repeat keys convert times to 24-hour text.
 */
#include <gtest/gtest.h>

#include "model/settings_record.h"
#include "settings_fixture.h"

namespace {

class MailRepeatKeys : public kl::test::SettingsFixture {};

TEST_F(MailRepeatKeys, NoMailKeysGiveTheDefaults) {
    // A file with only the section header, so every mail key takes its default.
    loadFile("[DATA]\r\n");
    const kl::model::SettingsRecord& s = app.settings;
    EXPECT_FALSE(s.EmailNotificationEnabled);
    EXPECT_EQ(s.EmailNotificationMethod, "1");
    EXPECT_EQ(s.EmailServerPort, "25");
    EXPECT_EQ(s.EmailServerName, "");
    EXPECT_TRUE(s.EmailFrom.endsWith(".invalid")) << s.EmailFrom.toStdString();
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(s.EmailTo[n], "");
        EXPECT_FALSE(s.EmailToEnabled[n]);
    }
    // These default values are the ones for code 0, which is why the save below writes "0" for
    // each timing key.
    EXPECT_EQ(s.EmailReNotifySeconds, 60);
    EXPECT_EQ(s.EmailReArmSeconds, 3600);
    EXPECT_EQ(s.EmailWatchDogMinutes, 10);

    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_EQ(detail("DATA", "EmailReNotifySetting"), "0");
    EXPECT_EQ(detail("DATA", "EmailReArmSetting"), "0");
    EXPECT_EQ(detail("DATA", "EmailWatchDogDelay"), "0");
}

TEST_F(MailRepeatKeys, TimingCodesConvertByTheirTables) {
    // Each row gives the key, the code written in the file, the code expected back after the save,
    // a pointer to the field the code loads into, and the value expected in it.
    const struct {
        const char* key;
        const char* code;
        const char* storedCode;
        qint32 kl::model::SettingsRecord::*field;
        qint32 expected;
    } cases[] = {
        {"EmailReNotifySetting", "0", "0", &kl::model::SettingsRecord::EmailReNotifySeconds, 60},
        {"EmailReNotifySetting", "4", "4", &kl::model::SettingsRecord::EmailReNotifySeconds, 3600},
        {"EmailReArmSetting", "3", "3", &kl::model::SettingsRecord::EmailReArmSeconds, 86400},
        {"EmailWatchDogDelay", "7", "7", &kl::model::SettingsRecord::EmailWatchDogMinutes, 1920},
        {"EmailWatchDogDelay", "8", "8", &kl::model::SettingsRecord::EmailWatchDogMinutes, 3840},
        // Codes that match no row take the key's default code and its value.
        {"EmailWatchDogDelay", "9", "0", &kl::model::SettingsRecord::EmailWatchDogMinutes, 10},
        {"EmailReNotifySetting", "03", "0", &kl::model::SettingsRecord::EmailReNotifySeconds, 60},
        {"EmailReNotifySetting", "5", "0", &kl::model::SettingsRecord::EmailReNotifySeconds, 60},
        {"EmailReArmSetting", "x", "0", &kl::model::SettingsRecord::EmailReArmSeconds, 3600},
    };
    // The "03" row shows that codes match their table by exact text: if "03" were parsed as a
    // number it would match row 3, but instead it falls back to code 0 and 60 seconds.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.code);
        // A previous load with other values must not leak into the unmatched codes.
        loadFile("[DATA]\r\nEmailReNotifySetting=2\r\nEmailReArmSetting=1\r\n"
                 "EmailWatchDogDelay=6\r\n");
        // This load runs on the same context right after one that set codes 2, 1 and 6, so an
        // unmatched code has to reset its field rather than keep the earlier value.
        loadFile(QByteArray("[DATA]\r\n") + c.key + "=" + c.code + "\r\n");
        // The member pointer picks which of the three timing fields this row checks.
        EXPECT_EQ(app.settings.*c.field, c.expected);
        ASSERT_TRUE(save()) << lastFailure.toStdString();
        // An unmatched code is stored as the key's default code, "0", not as the text that was
        // read.
        EXPECT_EQ(detail("DATA", c.key), c.storedCode);
    }
}

TEST_F(MailRepeatKeys, RecipientsReadAndSaveInPairs) {
    // Recipient address and enabled flag are read as a pair for the same index (2);
    // EmailNotificationEnabled=1 reads as true and is saved back as "True".
    loadFile("[DATA]\r\nEmailTo2=ops@site.invalid\r\nEmailToEnabled2=True\r\n"
             "EmailServerName=127.0.0.1\r\nEmailServerPort=2525\r\nEmailNotificationEnabled=1\r\n");
    EXPECT_EQ(app.settings.EmailTo[2], "ops@site.invalid");
    EXPECT_TRUE(app.settings.EmailToEnabled[2]);
    EXPECT_TRUE(app.settings.EmailNotificationEnabled);
    EXPECT_EQ(app.settings.EmailServerName, "127.0.0.1");
    EXPECT_EQ(app.settings.EmailServerPort, "2525");
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_EQ(detail("DATA", "EmailTo2"), "ops@site.invalid");
    EXPECT_EQ(detail("DATA", "EmailToEnabled2"), "True");
    EXPECT_EQ(detail("DATA", "EmailNotificationEnabled"), "True");
}

TEST_F(MailRepeatKeys, RepeatKeysTakeTheirDefaultsAndKeepTheirTexts) {
    // "06:45 PM" is stored as "18:45". Slots with no key default to 09:0n for slot n, so slot 0 is
    // 09:00, slot 3 is 09:03 and slot 5 is 09:05, and they are not enabled.
    loadFile("[DATA]\r\nRepeatProfileTime1=10:15\r\nRepeatProfileEnabled1=True\r\n"
             "RepeatProfileTime2=06:45 PM\r\n");
    const kl::model::SettingsRecord& s = app.settings;
    EXPECT_FALSE(s.RepeatEnabled);
    EXPECT_EQ(s.RepeatMin, "30");
    EXPECT_EQ(s.RepeatContMin, "1");
    EXPECT_EQ(s.RepeatProfileTime[0], "09:00");
    EXPECT_EQ(s.RepeatProfileTime[1], "10:15");
    EXPECT_TRUE(s.RepeatProfileEnabled[1]);
    EXPECT_EQ(s.RepeatProfileTime[2], "18:45");
    EXPECT_EQ(s.RepeatProfileTime[3], "09:03");
    EXPECT_EQ(s.RepeatProfileTime[5], "09:05");
    EXPECT_FALSE(s.RepeatProfileEnabled[3]);

    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_EQ(detail("DATA", "RepeatMin"), "30");
    EXPECT_EQ(detail("DATA", "RepeatContMin"), "1");
    EXPECT_EQ(detail("DATA", "RepeatProfileTime3"), "09:03");
    // The save keeps a RepeatTime key but writes it with an empty value.
    EXPECT_TRUE(folder.readFile("KVDClock.ini").contains("\r\nRepeatTime=\r\n"));
}

TEST_F(MailRepeatKeys, OldSingleRepeatTimeFillsSlotZeroUntilTheSlotKeysExist) {
    // With no slot keys present, the old 12-hour RepeatTime becomes slot 0's time as 19:30 and
    // enables that slot.
    loadFile("[DATA]\r\nRepeatTime=07:30 PM\r\n");
    EXPECT_EQ(app.settings.RepeatProfileTime[0], "19:30");
    EXPECT_TRUE(app.settings.RepeatProfileEnabled[0]);
    EXPECT_EQ(app.settings.RepeatProfileTime[1], "09:01");
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    // After the save the old key is empty and the slot keys hold the value, so the next load takes
    // the slot keys.
    EXPECT_EQ(detail("DATA", "RepeatTime"), "");
    EXPECT_EQ(detail("DATA", "RepeatProfileTime0"), "19:30");
    EXPECT_EQ(detail("DATA", "RepeatProfileEnabled0"), "True");

    // Once RepeatProfileTime0 exists, RepeatTime is ignored and the enabled flag comes from its
    // own key.
    loadFile("[DATA]\r\nRepeatTime=07:30\r\nRepeatProfileTime0=08:00\r\n"
             "RepeatProfileEnabled0=False\r\n");
    EXPECT_EQ(app.settings.RepeatProfileTime[0], "08:00");
    EXPECT_FALSE(app.settings.RepeatProfileEnabled[0]);
}

} // namespace
