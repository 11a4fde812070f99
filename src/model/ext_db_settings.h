#pragma once

#include <array>

#include <QDateTime>
#include <QString>

namespace kl::model {

// Slots of the external database worker's daily read times.
constexpr int ReadProfileSlotCount = 6;

// The [EXTERNAL_DATABASE_DETAILS] settings of KVDClock.ini in memory, one field per key named
// by the key, beside the run state of the external database worker. The settings load and
// save touch only the settings fields; the run state belongs to the worker, the dashboard
// and the cloud client and lives from program start to exit.
struct ExtDbSettingsRecord {
    bool Enabled = false;   // the integration link is on
    bool DevMode = false;   // connect with ODBC_DEVELOPER_CONNECTION_STRING
    bool Connected = false; // run state: the link's last connection attempt succeeded
    bool DBAppLogEnabled = false;
    bool LogDataBaseApplication = false;
    bool LogDataBaseTransactions = false;
    QString ConnectionType; // the IntegrationMode, "-NOT USED-" when off
    QString ODBC_DSN;
    QString ODBC_TNS;
    QString ODBC_USER_ID;
    QString ODBC_USER_PASSWORD; // plain in memory, scrambled in the file
    QString ODBC_DEVELOPER_CONNECTION_STRING;
    // The address the worker probes when the work file has gone missing, to tell a network
    // fault from a database fault; empty probes nothing.
    QString NetworkProbeAddress;
    qint32 MaxBulkWriteSize = 0;
    qint32 GetClockersStopState = 0;   // run state: 0 running, 1 stop requested, 2 stopped
    qint32 LoadClockingsStopState = 0; // run state, as above
    qint16 GetClockersTickSize = 0;    // milliseconds
    qint16 GetClockingsTickSize = 0;   // milliseconds
    qint16 AutoRetryPeriod = 0;
    QString LoadClockingsStatus; // run state
    QString GetClockersStatus;   // run state
    // The back-office link's settings; the settings file does not hold them (the link is
    // switched off in this build), so they live only as long as the run.
    bool CloudBackofficeEnabled = false;
    QString CloudBackofficeUsername;
    QString CloudBackofficePassword;
    QString CloudBackofficeAPIEndpointURL;
    QString ConsumerKey;           // plain in memory, scrambled in the file
    QString ConsumerSecrete;       // plain in memory, scrambled in the file
    QString APIEndPointURL;        // the cloud service's https base address
    QString APIMode;               // "0" desktop mode, "1" cloud mode
    QDateTime OdbcConnectedUtc;    // run state: when the link was last seen connected (UTC)
    qint32 PendingRecordCount = 0; // run state
    std::array<bool, ReadProfileSlotCount> ReadProfileEnabled{};
    std::array<QString, ReadProfileSlotCount> ReadProfileTime;
    std::array<qint16, ReadProfileSlotCount> ReadProfileState{}; // run state
    QString LastModifiedTimeStamp;

    bool operator==(const ExtDbSettingsRecord&) const = default;
};

} // namespace kl::model
