/*
 * Checks how the settings loader fills the DATA section of the settings record. It covers defaults
 * for missing keys, the GPRS password kept scrambled on disk, a default password taken from the
 * key material file, a legacy site unit switch derived from the CLOCKS section, and stored values
 * that round-trip unchanged. Each test writes ini text through the fixture's loadFile, then
 * inspects app.settings or reads the saved file back through detail.
 */
#include <gtest/gtest.h>

#include "model/clock_record.h"
#include "model/settings_record.h"
#include "settings/key_material.h"
#include "settings/scrambler.h"
#include "settings_fixture.h"

namespace {

class CommsKeys : public kl::test::SettingsFixture {
protected:
    // Unscrambles with the same key the program uses, so a test can check stored text without
    // knowing its scrambled form.
    QString unscrambled(const QString& stored) {
        return kl::settings::strDecryptXOR(app.reporter, app.keys.ScramblerKey, stored);
    }
};

TEST_F(CommsKeys, MissingKeysTakeTheirDefaults) {
    loadFile("[DATA]\r\n");
    const kl::model::SettingsRecord& s = app.settings;
    EXPECT_EQ(s.Commands, "");
    EXPECT_EQ(s.LocalIP, "0.0.0.0");
    EXPECT_EQ(s.LocalIPPort, "0");
    EXPECT_EQ(s.RemoteIPPort, "3001");
    EXPECT_TRUE(s.AutoDHCP);
    EXPECT_TRUE(s.CommsIntegrityCheckEbabled);
    EXPECT_EQ(s.PaginationSize, "50");
    EXPECT_EQ(s.GPRS_Port, "10000");
    EXPECT_EQ(s.GPRS_UserName, "tempovant");
    EXPECT_EQ(s.GPRS_Password, "80697");
    EXPECT_EQ(s.ModemPort, "1");
    EXPECT_EQ(s.ModemBand, "0");
    EXPECT_EQ(s.ModemType, "0");
    EXPECT_EQ(s.ModemModel, "0");
    EXPECT_EQ(s.ModemInit, "AT");
    EXPECT_FALSE(s.BiometricsEnabled);
    EXPECT_TRUE(s.PollGetImagesEnabled);
    EXPECT_TRUE(s.PollGetClockingsEnabled);
    EXPECT_EQ(s.NewBioImageAction, "0");
    EXPECT_EQ(s.RemoteRelayChannel, "0");
    EXPECT_EQ(s.RemoteRelayPeriodInMin, "03");
    EXPECT_EQ(s.SettingConfigKey, "0");
    EXPECT_EQ(s.SettingBioKey, "0");
    // Every function key starts enabled when no FunctionKeyEnabledN key is present.
    for (bool enabled : s.FunctionKeyEnabled)
        EXPECT_TRUE(enabled);
    EXPECT_FALSE(s.LegacySiteUnitEnabled);
    EXPECT_FALSE(s.R7LegacyJobCostingEnabled);
    EXPECT_EQ(s.UniUbi_RecParaSuccessVoice, "Welcome {name}");
    // Only the scheme and the path of the callback address are fixed here; the host part is not
    // checked.
    EXPECT_TRUE(s.UniUbi_IdentifyCallbackURL.startsWith("https://"));
    EXPECT_TRUE(s.UniUbi_IdentifyCallbackURL.endsWith("/UniUbi_API/rest/Uface/IdentifyCallBack"));
}

TEST_F(CommsKeys, GprsPasswordIsStoredScrambledWithoutBlanks) {
    loadFile("[DATA]\r\n");
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    const QString stored = detail("DATA", "GPRS_Password");
    EXPECT_NE(stored, "80697");
    // Ten characters for a five-character password: the scrambled form is twice the plain length,
    // as in the command profile test.
    EXPECT_EQ(stored.size(), 10);
    EXPECT_EQ(unscrambled(stored), "80697");
    ASSERT_TRUE(load());
    EXPECT_EQ(app.settings.GPRS_Password, "80697");

    app.settings.GPRS_Password = "  s3cret ";
    ASSERT_TRUE(save());
    // The key is looked up here as GPRS_PassWord, yet it is found, so key names match regardless
    // of case. The blanks around the password are trimmed before it is scrambled.
    EXPECT_EQ(unscrambled(detail("DATA", "GPRS_PassWord")), "s3cret");
    EXPECT_FALSE(folder.readFile("KVDClock.ini").contains("s3cret"));
    ASSERT_TRUE(load());
    EXPECT_EQ(app.settings.GPRS_Password, "s3cret");
    // Only one GPRS_Pass key is written, so a save leaves no second copy under another spelling.
    EXPECT_EQ(folder.readFile("KVDClock.ini").count("GPRS_Pass"), 1);
}

TEST_F(CommsKeys, DefaultGprsPasswordComesFromTheKeyMaterial) {
    // A GPRSPassword in the KEYS section of KVDClockKeys.ini replaces the built-in default when
    // DATA holds no password.
    folder.writeFile("KVDClockKeys.ini", "[KEYS]\r\nGPRSPassword=site-default\r\n");
    loadFile("[DATA]\r\n");
    EXPECT_EQ(app.settings.GPRS_Password, "site-default");
}

TEST_F(CommsKeys, SiteUnitSwitchFollowsTheClocksUntilSaved) {
    // The switch is not stored in the first four cases, so its value comes from the clock list. A
    // lone clock 1.1 leaves it off, while a second clock 1.2, or the first field written as 01,
    // turns it on. A stored False wins over the clocks.
    const struct {
        const char* name;
        QByteArray lines;
        bool expected;
    } cases[] = {
        {"clocks 1.1 and 1.2",
         "[CLOCKS]\r\nClock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n"
         "Clock1=1,2,E,N,3,10.0.0.2,NA,NA,1,0,0,B\r\n",
         true},
        {"clock 1.1 only", "[CLOCKS]\r\nClock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n", false},
        {"clock 01.1", "[CLOCKS]\r\nClock0=01,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n", true},
        {"no clocks", "", false},
        {"stored False",
         "[DATA]\r\nLegacySiteUnitEnabled=False\r\n[CLOCKS]\r\n"
         "Clock0=2,5,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n",
         false},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE tags any failure with the case name, since all cases run in one loop.
        SCOPED_TRACE(c.name);
        loadFile(c.lines);
        EXPECT_EQ(app.settings.LegacySiteUnitEnabled, c.expected);
    }
}

TEST_F(CommsKeys, StoredValuesReadAndSaveAsHeld) {
    loadFile("[DATA]\r\nCommands=?I?D?D?[?A\r\nRemoteRelayPeriodInMin=07\r\n"
             "SettingConfigKey=1234\r\nFunctionKeyEnabled3=0\r\nAutoDHCP=False\r\n"
             "UniUbi_RecParaSuccessVoice=Hello {name}\r\n");
    EXPECT_EQ(app.settings.Commands, "?I?D?D?[?A");
    // Commands is held in memory exactly as read, still scrambled; only unscrambling it shows the
    // plain text.
    EXPECT_EQ(unscrambled(app.settings.Commands), "80697");
    EXPECT_EQ(app.settings.SettingConfigKey, "1234");
    EXPECT_FALSE(app.settings.FunctionKeyEnabled[3]);
    EXPECT_FALSE(app.settings.AutoDHCP);
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_EQ(detail("DATA", "Commands"), "?I?D?D?[?A");
    // The leading zero of 07 survives the save, so the value is kept as text rather than as a
    // number.
    EXPECT_EQ(detail("DATA", "RemoteRelayPeriodInMin"), "07");
    // A 0 read for a boolean key is written back as False.
    EXPECT_EQ(detail("DATA", "FunctionKeyEnabled3"), "False");
    EXPECT_EQ(detail("DATA", "UniUbi_RecParaSuccessVoice"), "Hello {name}");
}

} // namespace
