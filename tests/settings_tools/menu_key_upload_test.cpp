/*
 * Runs the menu key upload against a simulated clock link. The fixture saves the keys and clocks
 * to the ini file. The upload then sends a WCS security frame carrying both keys to each enabled
 * clock and counts the clocks that acknowledge it. The report line states how many changed out of
 * how many are enabled.
 */
#include "settings/settings_cycle.h"
#include "settings_tools/menu_keys.h"
#include "support/legacy_program_fixture.h"

namespace kl::settings_tools {
namespace {

class MenuKeyUpload : public test::LegacyProgramTest {
protected:
    // Each clock is contacted through the engine's comms call for that clock index and command,
    // and the call's result goes back to the upload.
    MenuKeyUploadResult upload() {
        return subUploadMenuKeysToClocks(
            app, [this](qint16 clockIndex, model::CommandCode command) {
                return engine.subNewStartCommsToClkOnList(clockIndex, command, 0);
            });
    }
    // The keys and clocks as a saved settings window leaves them in KVDClock.ini.
    void saveSettings() {
        app.settings.SettingConfigKey = "123456701";
        app.settings.SettingBioKey = "000004202";
        for (model::ClockRecord& clock : app.ClockTable)
            clock.Kept = true;
        ASSERT_TRUE(settings::blnWriteOutIniFile(app));
        // Overwriting the key in memory after the save shows that the upload sends the saved keys,
        // not the in-memory ones.
        app.settings.SettingConfigKey = "unsaved";
    }
};

TEST_F(MenuKeyUpload, SendsTheSavedKeysToEachEnabledClockAndCountsTheAcknowledged) {
    // The simulator answers the first WCS frame with ACK and the second with NACK. Clock 2 is
    // disabled, so of clocks 1 and 3 only one counts as changed.
    ASSERT_TRUE(startSim(R"({"replies": {"WCS": [{"payload": "ACK"}, {"payload": "NACK"}]}})"));
    addClock("1");
    addClock("2");
    addClock("3");
    app.ClockTable[1].Enabled = false;
    saveSettings();
    const MenuKeyUploadResult result = upload();
    EXPECT_EQ(result.changed, 1);
    EXPECT_EQ(result.enabled, 2);
    EXPECT_EQ(received(), QStringList({"0001.0001 WCS [SECURITY]\rConfigKey=123456701\r"
                                       "BioKey=000004202\r",
                                       "0001.0003 WCS [SECURITY]\rConfigKey=123456701\r"
                                       "BioKey=000004202\r"}));
    EXPECT_EQ(menuKeyUploadReport(result, "123456701", "000004202").section("\r\n", 0, 0),
              "1 of 2 Time Clock Menu Keys have successfully changed!");
}

TEST_F(MenuKeyUpload, NoEnabledClockContactsNoneAndCountsNone) {
    ASSERT_TRUE(startSim({}));
    addClock("1");
    app.ClockTable[0].Enabled = false;
    saveSettings();
    const MenuKeyUploadResult result = upload();
    EXPECT_EQ(result.changed, 0);
    EXPECT_EQ(result.enabled, 0);
    // With no enabled clock, not a single frame reaches the link.
    EXPECT_TRUE(sim.frames().isEmpty());
}

} // namespace
} // namespace kl::settings_tools
