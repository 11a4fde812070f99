/*
 * Builds the key table of the external database section once: each entry ties a key name to a
 * field of ExtDbSettingsRecord, with its default and a function applied to the stored text. Some
 * entries are marked to pump events after they are written. extDbSettingsKeys builds the table on
 * its first call and returns a view of the same static vector from then on. keepWorkerRunState
 * copies the fields that no key covers from the live record into a freshly loaded one.
 */
#include "settings/ext_db_keys.h"

#include <vector>

#include "base/value_helpers.h"
#include "platform/clock.h"
#include "settings/settings_key_rules.h"

namespace kl::settings {

namespace {

using K = KeysOf<model::ExtDbSettingsRecord>;
using E = model::ExtDbSettingsRecord;

// A missing or undated LastModifiedTimeStamp becomes the current clock time minus 30 days.
constexpr int LastModifiedDaysBack = 30;

// Reads platform::Clock::now() on each call, so the date is taken when the key is read, not when
// the table is built.
QString monthAgo() {
    return base::strGeneralDateTime(platform::Clock::now().addDays(-LastModifiedDaysBack));
}

// Takes the reader only to fit the form of a default function; because it runs at load time, the
// static table never fixes a date.
QString monthAgoAtLoad(SettingsKeyReader&) {
    return monthAgo();
}

// Keeps the trimmed text when funcStrToDate accepts it; any text it refuses gives a date 30 days
// back.
QString storedDateOrMonthAgo(const QString& stored) {
    bool isDate = false;
    base::funcStrToDate(stored, isDate);
    return isDate ? stored.trimmed() : monthAgo();
}

// An address the user wrote is kept as written, an http:// one too: the cloud calls refuse an
// address that is not https with a host and say why, where putting the built-in address in
// its place would send the site's clockings to another service without a word.
QString endpointOrDefault(const QString& stored) {
    // Only blank text falls back to the built-in address; any other text is kept, trimmed.
    const QString address = stored.trimmed();
    return address.isEmpty() ? DefaultCloudApiEndpoint : address;
}

std::vector<K::Key> buildExtDbSettingsKeys() {
    const QString& x = ExtDbSection;
    // The order of the entries is the order the save writes the keys.
    std::vector<K::Key> keys = {
        K::flag(x, "Enabled", &E::Enabled, false),
        K::flag(x, "DevMode", &E::DevMode, false),
        K::flag(x, "DBAppLogEnabled", &E::DBAppLogEnabled, false),
        K::flag(x, "LogDataBaseTransactions", &E::LogDataBaseTransactions, false),
        K::flag(x, "LogDataBaseApplication", &E::LogDataBaseApplication, false),
        K::text(x, "ODBC_DSN", &E::ODBC_DSN, QString(), trimmedText),
        K::text(x, "ODBC_TNS", &E::ODBC_TNS, QString(), trimmedText),
        K::text(x, "ODBC_USER_ID", &E::ODBC_USER_ID, QString(), trimmedText),
        K::text(x, "ODBC_DEVELOPER_CONNECTION_STRING", &E::ODBC_DEVELOPER_CONNECTION_STRING,
                "Driver={Oracle in XEClient};Dbq=;UID=;PWD=;Connection TimeOut=1", trimmedText),
        K::text(x, "LastModifiedTimeStamp", &E::LastModifiedTimeStamp, monthAgoAtLoad,
                storedDateOrMonthAgo),
        K::scrambled(x, "ODBC_USER_PASSWORD", &E::ODBC_USER_PASSWORD),
        K::text(x, "ConnectionType", &E::ConnectionType, "-NOT USED-", trimmedText),
        K::text(x, "NetworkProbeAddress", &E::NetworkProbeAddress, QString(), trimmedText),
        K::wholeNumber16(x, "MaxBulkWriteSize", &E::MaxBulkWriteSize, "10"),
        K::wholeNumber16(x, "GetClockersTickSize", &E::GetClockersTickSize, "2000"),
        K::wholeNumber16(x, "GetClockingsTickSize", &E::GetClockingsTickSize, "100"),
        K::then(AfterKeyWrite::PumpEvents,
                K::wholeNumber16(x, "AutoRetryPeriod", &E::AutoRetryPeriod, "10")),
    };
    // Each read slot adds its enabled flag before its time. The time defaults to "09:00" and
    // passes through storedTimeOfDay, and the key names come from slotKey with the slot number.
    for (int i = 0; i < model::ReadProfileSlotCount; ++i) {
        keys.push_back(K::flag(x, slotKey("ReadProfileEnabled", i),
                               K::slot(&E::ReadProfileEnabled, i), false));
        keys.push_back(K::text(x, slotKey("ReadProfileTime", i), K::slot(&E::ReadProfileTime, i),
                               "09:00", storedTimeOfDay));
    }
    // Marks only the final slot's time key, so events are pumped once after the whole group of
    // slot keys is written rather than after each key.
    keys.back().afterWrite = AfterKeyWrite::PumpEvents;
    keys.insert(keys.end(), {
                                K::scrambled(x, "ConsumerKey", &E::ConsumerKey),
                                K::scrambled(x, "ConsumerSecrete", &E::ConsumerSecrete,
                                             "!Value Required!", ScrambledDefault::WhenStoredEmpty),
                                K::text(x, "APIEndPointURL", &E::APIEndPointURL,
                                        DefaultCloudApiEndpoint, endpointOrDefault),
                                K::then(AfterKeyWrite::PumpEvents,
                                        K::text(x, "APIMode", &E::APIMode, "0", trimmedText)),
                            });
    return keys;
}

} // namespace

std::span<const SettingsKey<model::ExtDbSettingsRecord>> extDbSettingsKeys() {
    // A function-local static, built on the first call; every returned span views this same vector
    // for the rest of the run.
    static const std::vector<K::Key> keys = buildExtDbSettingsKeys();
    return keys;
}

void keepWorkerRunState(const model::ExtDbSettingsRecord& live,
                        model::ExtDbSettingsRecord& loaded) {
    // No key in the table covers any of these fields, so without this copy a load would reset each
    // of them to the record's default.
    loaded.Connected = live.Connected;
    loaded.GetClockersStopState = live.GetClockersStopState;
    loaded.LoadClockingsStopState = live.LoadClockingsStopState;
    loaded.LoadClockingsStatus = live.LoadClockingsStatus;
    loaded.GetClockersStatus = live.GetClockersStatus;
    loaded.OdbcConnectedUtc = live.OdbcConnectedUtc;
    loaded.PendingRecordCount = live.PendingRecordCount;
    loaded.ReadProfileState = live.ReadProfileState;
    loaded.CloudBackofficeEnabled = live.CloudBackofficeEnabled;
    loaded.CloudBackofficeUsername = live.CloudBackofficeUsername;
    loaded.CloudBackofficePassword = live.CloudBackofficePassword;
    loaded.CloudBackofficeAPIEndpointURL = live.CloudBackofficeAPIEndpointURL;
}

} // namespace kl::settings
