#pragma once

#include <vector>

#include <QString>
#include <QVariantList>

#include "external_db/clocking_readers.h"
#include "model/transaction_record.h"
#include "platform/db/db_error.h"

namespace kl::external_db {

class DatabaseLink;
class WorkerLogs;

// Tries a clocking gets while the database refuses its values, before it goes to the reject
// file: one bad clocking must not hold up the queue behind it for ever.
constexpr int MaxStoreTries = 5;
// Reads and conditional updates of an id counter before the claim gives up.
constexpr int MaxCounterAttempts = 10;

// Stores the clockings of one work file in the desktop product's database: tblClockings
// (and tblRawClockings with the raw rows) for each clocking whose card belongs to an active
// employee and that is not stored yet. Each clocking goes in one transaction with the id
// counters it claims, so a failure leaves neither a half-stored clocking nor a lost id. Every
// value is a bound parameter.
class ClockingStore {
public:
    ClockingStore(DatabaseLink& link, WorkerLogs& logs);

    // A new work file's clockings: what was stored of an earlier one is forgotten.
    void begin(const std::vector<model::TransactionRecord>& clockings);

    // Stores the clockings not handled yet, in order. True when every clocking is handled:
    // stored, found already stored, or refused (no active employee with its card, or its
    // values refused MaxStoreTries times). False at the first failure, which is logged and
    // reported: the clockings after it wait for the next call.
    bool funcUpdateTempovantClockings(const std::vector<model::TransactionRecord>& clockings,
                                      bool withRawRows);

    // Claims the next id of `counter` in tblSystemVars: reads it and raises it by one only
    // while it still holds the value read, up to MaxCounterAttempts times. 0 with `success`
    // false when no id could be claimed.
    qint32 lngDBGetNextRecId(const QString& counter, bool& success, platform::db::DbError& error);

    // The clockings refused since begin().
    const std::vector<RefusedLine>& refused() const { return m_refused; }
    // The last failure was the connection's: storing again needs a new connection.
    bool connectionLost() const { return m_connectionLost; }

private:
    enum class Result { Stored, AlreadyStored, NoEmployee, Failed };
    struct Progress {
        bool handled = false;
        int tries = 0;
    };

    Result storeOne(const model::TransactionRecord& clocking, bool withRawRows,
                    platform::db::DbError& error, QString& statement);
    bool insertRow(const QString& table, const QString& idColumn, const QString& counter,
                   const QVariantList& values, platform::db::DbError& error, QString& statement);
    void noteFailure(const model::TransactionRecord& clocking, Progress& progress,
                     const platform::db::DbError& error, const QString& statement);

    DatabaseLink& m_link;
    WorkerLogs& m_logs;
    std::vector<Progress> m_progress;
    std::vector<RefusedLine> m_refused;
    bool m_connectionLost = false;
};

} // namespace kl::external_db
