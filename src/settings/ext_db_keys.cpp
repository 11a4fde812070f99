#include "settings/ext_db_keys.h"

#include "base/value_helpers.h"
#include "model/ext_db_settings.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "settings/scrambler.h"
#include "settings/settings_keys.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

constexpr int LastModifiedDaysBack = 30;
const QString ValueRequired = QStringLiteral("!Value Required!");

QString slotKey(const char* stem, int slot) {
    return QLatin1String(stem) + QString::number(slot);
}

bool readWhole16(SettingsKeyReader& in, const char* key, const char* whenEmpty, qint16& value) {
    qint32 number = 0;
    if (!in.wholeNumber16(ExtDbSection, key, whenEmpty, number))
        return false;
    value = static_cast<qint16>(number);
    return true;
}

QString unscrambled(app::AppContext& app, const QString& stored) {
    return strDecryptXOR(app, app.keys.ScramblerKey, stored);
}

QString scrambled(app::AppContext& app, const QString& plain) {
    return strEncryptXOR(app, app.keys.ScramblerKey, plain.trimmed());
}

QString lastModifiedTimeStamp(SettingsKeyReader& in) {
    const QString monthAgo =
        app::strGeneralDateTime(platform::Clock::now().addDays(-LastModifiedDaysBack));
    const QString stored = in.textOr(ExtDbSection, "LastModifiedTimeStamp", monthAgo);
    bool isDate = false;
    app::funcStrToDate(stored, isDate);
    return isDate ? stored.trimmed() : monthAgo;
}

} // namespace

bool readExtDbSettings(app::AppContext& app, SettingsKeyReader& in, ExtDbSettingsRecord& e) {
    e.Enabled = in.flag(ExtDbSection, "Enabled", false);
    e.DBAppLogEnabled = in.flag(ExtDbSection, "DBAppLogEnabled", false);
    e.LogDataBaseTransactions = in.flag(ExtDbSection, "LogDataBaseTransactions", false);
    e.LogDataBaseApplication = in.flag(ExtDbSection, "LogDataBaseApplication", false);
    e.ConnectionType = in.textOr(ExtDbSection, "ConnectionType", "-NOT USED-").trimmed();
    e.DevMode = in.flag(ExtDbSection, "DevMode", false);
    e.ODBC_DSN = in.text(ExtDbSection, "ODBC_DSN").trimmed();
    qint32 bulkWriteSize = 0;
    if (!in.wholeNumber16(ExtDbSection, "MaxBulkWriteSize", "10", bulkWriteSize))
        return false;
    e.MaxBulkWriteSize = bulkWriteSize;
    e.ODBC_TNS = in.text(ExtDbSection, "ODBC_TNS").trimmed();
    e.ODBC_DEVELOPER_CONNECTION_STRING =
        in.textOr(ExtDbSection, "ODBC_DEVELOPER_CONNECTION_STRING",
                  "Driver={Oracle in XEClient};Dbq=;UID=;PWD=;Connection TimeOut=1")
            .trimmed();
    e.ODBC_USER_ID = in.text(ExtDbSection, "ODBC_USER_ID").trimmed();
    e.ODBC_USER_PASSWORD = unscrambled(app, in.text(ExtDbSection, "ODBC_USER_PASSWORD"));
    if (!readWhole16(in, "GetClockersTickSize", "2000", e.GetClockersTickSize) ||
        !readWhole16(in, "GetClockingsTickSize", "100", e.GetClockingsTickSize) ||
        !readWhole16(in, "AutoRetryPeriod", "10", e.AutoRetryPeriod))
        return false;

    const QString consumerKey = in.text(ExtDbSection, "ConsumerKey");
    e.ConsumerKey = consumerKey.isEmpty() ? QString() : unscrambled(app, consumerKey);
    const QString consumerSecret = in.text(ExtDbSection, "ConsumerSecrete");
    e.ConsumerSecrete = consumerSecret.isEmpty() ? ValueRequired : unscrambled(app, consumerSecret);
    e.APIEndPointURL = in.text(ExtDbSection, "APIEndPointURL");
    if (!e.APIEndPointURL.contains(QLatin1String("https"), Qt::CaseInsensitive))
        e.APIEndPointURL = DefaultCloudApiEndpoint;
    e.APIEndPointURL = e.APIEndPointURL.trimmed();
    e.APIMode = in.textOr(ExtDbSection, "APIMode", "0").trimmed();
    e.NetworkProbeAddress = in.text(ExtDbSection, "NetworkProbeAddress").trimmed();
    e.LastModifiedTimeStamp = lastModifiedTimeStamp(in);

    for (int i = 0; i < ReadProfileSlotCount; ++i) {
        e.ReadProfileEnabled[i] = in.flag(ExtDbSection, slotKey("ReadProfileEnabled", i), false);
        const QString time = in.text(ExtDbSection, slotKey("ReadProfileTime", i));
        e.ReadProfileTime[i] =
            time.isEmpty() ? QStringLiteral("09:00:00 AM") : time.section(QLatin1Char(' '), 0, 0);
    }
    return !in.failed();
}

void writeExtDbSettings(app::AppContext& app, SettingsKeyWriter& out,
                        const ExtDbSettingsRecord& e) {
    platform::pumpEvents();
    out.flag(ExtDbSection, "Enabled", e.Enabled);
    out.flag(ExtDbSection, "DevMode", e.DevMode);
    out.flag(ExtDbSection, "DBAppLogEnabled", e.DBAppLogEnabled);
    out.flag(ExtDbSection, "LogDataBaseTransactions", e.LogDataBaseTransactions);
    out.flag(ExtDbSection, "LogDataBaseApplication", e.LogDataBaseApplication);
    out.text(ExtDbSection, "ODBC_DSN", e.ODBC_DSN);
    out.text(ExtDbSection, "ODBC_TNS", e.ODBC_TNS);
    out.text(ExtDbSection, "ODBC_USER_ID", e.ODBC_USER_ID);
    out.text(ExtDbSection, "ODBC_DEVELOPER_CONNECTION_STRING", e.ODBC_DEVELOPER_CONNECTION_STRING);
    out.text(ExtDbSection, "LastModifiedTimeStamp", e.LastModifiedTimeStamp);
    out.text(ExtDbSection, "ODBC_USER_PASSWORD", scrambled(app, e.ODBC_USER_PASSWORD));
    out.text(ExtDbSection, "ConnectionType", e.ConnectionType);
    out.text(ExtDbSection, "NetworkProbeAddress", e.NetworkProbeAddress);
    out.wholeNumber(ExtDbSection, "MaxBulkWriteSize", e.MaxBulkWriteSize);
    out.wholeNumber(ExtDbSection, "GetClockersTickSize", e.GetClockersTickSize);
    out.wholeNumber(ExtDbSection, "GetClockingsTickSize", e.GetClockingsTickSize);
    out.wholeNumber(ExtDbSection, "AutoRetryPeriod", e.AutoRetryPeriod);
    platform::pumpEvents();
    for (int i = 0; i < ReadProfileSlotCount; ++i) {
        out.flag(ExtDbSection, slotKey("ReadProfileEnabled", i), e.ReadProfileEnabled[i]);
        out.text(ExtDbSection, slotKey("ReadProfileTime", i), e.ReadProfileTime[i]);
    }
    platform::pumpEvents();
    out.text(ExtDbSection, "ConsumerKey", scrambled(app, e.ConsumerKey));
    out.text(ExtDbSection, "ConsumerSecrete", scrambled(app, e.ConsumerSecrete));
    out.text(ExtDbSection, "APIEndPointURL", e.APIEndPointURL);
    out.text(ExtDbSection, "APIMode", e.APIMode);
    platform::pumpEvents();
}

void keepWorkerRunState(const ExtDbSettingsRecord& live, ExtDbSettingsRecord& loaded) {
    loaded.Connected = live.Connected;
    loaded.GetClockersStopState = live.GetClockersStopState;
    loaded.LoadClockingsStopState = live.LoadClockingsStopState;
    loaded.LoadClockingsStatus = live.LoadClockingsStatus;
    loaded.GetClockersStatus = live.GetClockersStatus;
    loaded.OdbcWatchdogCountdown = live.OdbcWatchdogCountdown;
    loaded.PendingRecordCount = live.PendingRecordCount;
    loaded.ReadProfileState = live.ReadProfileState;
    loaded.CloudBackofficeEnabled = live.CloudBackofficeEnabled;
    loaded.CloudBackofficeUsername = live.CloudBackofficeUsername;
    loaded.CloudBackofficePassword = live.CloudBackofficePassword;
    loaded.CloudBackofficeAPIEndpointURL = live.CloudBackofficeAPIEndpointURL;
}

} // namespace kl::settings
