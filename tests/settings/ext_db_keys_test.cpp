/*
 * Checks the [EXTERNAL_DATABASE_DETAILS] section. It covers the defaults an empty section gives,
 * how stored text turns into booleans, numbers and times, the range check on 16-bit numbers, and
 * that secret keys are saved scrambled and unscrambled on load. Tests use the settings fixture's
 * loadFile, load, save and detail helpers. unscrambled() reverses a stored secret with the site's
 * scrambler key. Fields that the worker sets at run time are checked to pass through a load
 * unchanged.
 */
#include <gtest/gtest.h>

#include "model/ext_db_settings.h"
#include "settings/scrambler.h"
#include "settings_fixture.h"

namespace {

class ExtDbKeys : public kl::test::SettingsFixture {
protected:
    // Reverses a scrambled value with the key currently in app.keys, so a saved raw value can be
    // compared with its plain text.
    QString unscrambled(const QString& stored) {
        return kl::settings::strDecryptXOR(app.reporter, app.keys.ScramblerKey, stored);
    }
};

TEST_F(ExtDbKeys, EmptySectionGivesEveryDefault) {
    loadFile("[EXTERNAL_DATABASE_DETAILS]\r\n");
    const kl::model::ExtDbSettingsRecord& e = app.ExtDbSettings;
    EXPECT_FALSE(e.Enabled);
    EXPECT_FALSE(e.DevMode);
    EXPECT_FALSE(e.DBAppLogEnabled);
    EXPECT_FALSE(e.LogDataBaseTransactions);
    EXPECT_FALSE(e.LogDataBaseApplication);
    EXPECT_EQ(e.ConnectionType, "-NOT USED-");
    EXPECT_EQ(e.MaxBulkWriteSize, 10);
    EXPECT_EQ(e.GetClockersTickSize, 2000);
    EXPECT_EQ(e.GetClockingsTickSize, 100);
    EXPECT_EQ(e.AutoRetryPeriod, 10);
    EXPECT_EQ(e.ODBC_DEVELOPER_CONNECTION_STRING,
              "Driver={Oracle in XEClient};Dbq=;UID=;PWD=;Connection TimeOut=1");
    EXPECT_EQ(e.ODBC_DSN, "");
    EXPECT_EQ(e.ODBC_TNS, "");
    EXPECT_EQ(e.ODBC_USER_ID, "");
    EXPECT_EQ(e.ODBC_USER_PASSWORD, "");
    EXPECT_EQ(e.ConsumerKey, "");
    // ConsumerSecrete defaults to a visible placeholder rather than an empty string. The secrets
    // test shows that an empty stored value also reads back as this placeholder.
    EXPECT_EQ(e.ConsumerSecrete, "!Value Required!");
    // Only the scheme and the .invalid suffix are checked, so the exact default address is not
    // fixed by this test.
    EXPECT_TRUE(e.APIEndPointURL.startsWith("https://")) << e.APIEndPointURL.toStdString();
    EXPECT_TRUE(e.APIEndPointURL.endsWith(".invalid")) << e.APIEndPointURL.toStdString();
    EXPECT_EQ(e.APIMode, "0");
    // There are six read profiles, each off and set to 09:00 by default.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(e.ReadProfileEnabled[i]);
        EXPECT_EQ(e.ReadProfileTime[i], "09:00");
    }
    EXPECT_EQ(e.LastModifiedTimeStamp, "11/11/2026 09:30:00");
    EXPECT_FALSE(app.settings.RegionMappingEnabled);
}

TEST_F(ExtDbKeys, StoredValuesReadAsThePartSays) {
    // The values cover several conversions. Yes reads as true, -1 as false, and 0 stays 0. The
    // 12-hour time 09:15:00 PM becomes 24-hour 21:15 with the seconds dropped. 32767, the largest
    // signed 16-bit value, is accepted.
    loadFile("[EXTERNAL_DATABASE_DETAILS]\r\nEnabled=yes\r\nDevMode=-1\r\nMaxBulkWriteSize=0\r\n"
             "ConnectionType=Tempovant Cloud APIv2\r\nAPIEndPointURL=HTTPS://api.site.invalid\r\n"
             "ReadProfileTime0=14:30\r\nReadProfileTime1=09:15:00 PM\r\n"
             "ReadProfileEnabled1=T\r\nAPIMode=1\r\nGetClockersTickSize=32767\r\n"
             "LastModifiedTimeStamp=01/12/2026 10:00:00\r\n");
    const kl::model::ExtDbSettingsRecord& e = app.ExtDbSettings;
    EXPECT_TRUE(e.Enabled);
    EXPECT_FALSE(e.DevMode);
    EXPECT_EQ(e.MaxBulkWriteSize, 0);
    EXPECT_EQ(e.ConnectionType, "Tempovant Cloud APIv2");
    // The address keeps its upper-case scheme; it is not lower-cased.
    EXPECT_EQ(e.APIEndPointURL, "HTTPS://api.site.invalid");
    EXPECT_EQ(e.ReadProfileTime[0], "14:30");
    EXPECT_EQ(e.ReadProfileTime[1], "21:15");
    EXPECT_TRUE(e.ReadProfileEnabled[1]);
    EXPECT_EQ(e.APIMode, "1");
    EXPECT_EQ(e.GetClockersTickSize, 32767);
    EXPECT_EQ(e.LastModifiedTimeStamp, "01/12/2026 10:00:00");
}

TEST_F(ExtDbKeys, ATimeStampThatIsNoDateTakesItsDefault) {
    // Text that does not parse as a date and time is replaced by the same default an empty section
    // gets.
    loadFile("[EXTERNAL_DATABASE_DETAILS]\r\nLastModifiedTimeStamp=yesterday\r\n");
    EXPECT_EQ(app.ExtDbSettings.LastModifiedTimeStamp, "11/11/2026 09:30:00");
}

// An address that is no https address is kept as the user wrote it, in the settings and in
// the file saved after them: the cloud calls refuse it with their reason. Only an empty one
// takes the built-in address.
TEST_F(ExtDbKeys, TheCloudAddressIsKeptAsWritten) {
    // Leading and trailing spaces are trimmed. A non-https scheme, or https appearing only inside
    // the path, is kept and saved exactly as read.
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"http://api.site.invalid", "http://api.site.invalid"},
        {"ftp://x.invalid/https", "ftp://x.invalid/https"},
        {"  https://api.site.invalid:8443  ", "https://api.site.invalid:8443"},
        {"", "https://cloud.kestrelink.invalid"},
    };
    for (const auto& address : cases) {
        SCOPED_TRACE(address.stored);
        loadFile(QByteArray("[EXTERNAL_DATABASE_DETAILS]\r\nAPIEndPointURL=") + address.stored +
                 "\r\n");
        EXPECT_EQ(app.ExtDbSettings.APIEndPointURL, address.read);
        ASSERT_TRUE(save()) << lastFailure.toStdString();
        EXPECT_EQ(detail("EXTERNAL_DATABASE_DETAILS", "APIEndPointURL"), address.read);
    }
}

TEST_F(ExtDbKeys, NumberOutsideSixteenBitsFailsTheLoad) {
    // A valid load first sets MaxBulkWriteSize to 250. Then 32768, one above the signed 16-bit
    // maximum, must fail the load, name the key in lastFailure, leave 250 in memory and make the
    // following save fail as well.
    loadFile("[EXTERNAL_DATABASE_DETAILS]\r\nMaxBulkWriteSize=250\r\n");
    folder.writeFile("KVDClock.ini", "[EXTERNAL_DATABASE_DETAILS]\r\nMaxBulkWriteSize=32768\r\n");
    EXPECT_FALSE(load());
    EXPECT_TRUE(lastFailure.contains("MaxBulkWriteSize")) << lastFailure.toStdString();
    EXPECT_EQ(app.ExtDbSettings.MaxBulkWriteSize, 250);
    EXPECT_FALSE(save());
}

TEST_F(ExtDbKeys, SecretsAreStoredScrambled) {
    loadFile("[EXTERNAL_DATABASE_DETAILS]\r\n");
    // The password's surrounding spaces are trimmed before saving, and an empty ConsumerSecrete is
    // saved as an empty value.
    app.ExtDbSettings.ODBC_USER_PASSWORD = " db-pass ";
    app.ExtDbSettings.ConsumerKey = "api-key-123";
    app.ExtDbSettings.ConsumerSecrete = "";
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    const QByteArray file = folder.readFile("KVDClock.ini");
    EXPECT_FALSE(file.contains("db-pass"));
    EXPECT_FALSE(file.contains("api-key-123"));
    EXPECT_EQ(unscrambled(detail("EXTERNAL_DATABASE_DETAILS", "ODBC_USER_PASSWORD")), "db-pass");
    EXPECT_EQ(unscrambled(detail("EXTERNAL_DATABASE_DETAILS", "ConsumerKey")), "api-key-123");
    EXPECT_EQ(detail("EXTERNAL_DATABASE_DETAILS", "ConsumerSecrete"), "");

    // Reloading unscrambles both secrets, and the empty ConsumerSecrete becomes the placeholder
    // again.
    ASSERT_TRUE(load());
    EXPECT_EQ(app.ExtDbSettings.ODBC_USER_PASSWORD, "db-pass");
    EXPECT_EQ(app.ExtDbSettings.ConsumerKey, "api-key-123");
    EXPECT_EQ(app.ExtDbSettings.ConsumerSecrete, "!Value Required!");

    // With the placeholder now in memory, the saved raw value is not the placeholder text, yet a
    // reload still gives the placeholder.
    ASSERT_TRUE(save());
    EXPECT_NE(detail("EXTERNAL_DATABASE_DETAILS", "ConsumerSecrete"), "!Value Required!");
    ASSERT_TRUE(load());
    EXPECT_EQ(app.ExtDbSettings.ConsumerSecrete, "!Value Required!");
}

TEST_F(ExtDbKeys, LoadLeavesTheWorkersRunStateAlone) {
    // These run-time fields are set before the load. Only Enabled comes from the file, and every
    // other field here must keep its value.
    app.ExtDbSettings.Connected = true;
    app.ExtDbSettings.GetClockersStopState = 2;
    app.ExtDbSettings.LoadClockingsStatus = "Loading";
    app.ExtDbSettings.PendingRecordCount = 17;
    app.ExtDbSettings.ReadProfileState[4] = 1;
    app.ExtDbSettings.CloudBackofficeUsername = "set in the window";
    loadFile("[EXTERNAL_DATABASE_DETAILS]\r\nEnabled=True\r\n");
    EXPECT_TRUE(app.ExtDbSettings.Enabled);
    EXPECT_TRUE(app.ExtDbSettings.Connected);
    EXPECT_EQ(app.ExtDbSettings.GetClockersStopState, 2);
    EXPECT_EQ(app.ExtDbSettings.LoadClockingsStatus, "Loading");
    EXPECT_EQ(app.ExtDbSettings.PendingRecordCount, 17);
    EXPECT_EQ(app.ExtDbSettings.ReadProfileState[4], 1);
    EXPECT_EQ(app.ExtDbSettings.CloudBackofficeUsername, "set in the window");
    // CloudBackofficeUsername is not saved from memory: the file gets an empty value even though
    // the field holds text.
    ASSERT_TRUE(save());
    EXPECT_EQ(detail("EXTERNAL_DATABASE_DETAILS", "CloudBackofficeUsername"), "");
}

} // namespace
