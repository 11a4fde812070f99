#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "external_db/clocking_readers.h"
#include "external_db/load_outcome.h"

namespace kl::platform::journal {
class AppendTransaction;
} // namespace kl::platform::journal

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

class DatabaseLink;
class OracleProcedures;
class WorkerLogs;

// The longest batch text the load procedure's input takes: a batch ends before a clocking
// that would make it longer.
constexpr qsizetype MaxBatchTextLength = 65000;

// The file of the data folder that keeps every clocking the PeopleSoft interface refused.
inline const QString RejectedTempTransactionFile = QStringLiteral("RejectedTempTransaction.txt");

// Sends the sorted clockings to the PeopleSoft database's load procedure, one batch of at
// most MaxBulkWriteSize clockings per call, and applies the answer: a clocking answered "Y"
// is done, any other answer puts it in RejectedTempTransaction.txt. After every answered
// batch the work file is rewritten to hold only the clockings still pending, so a run that
// stops part-way neither sends a clocking twice nor loses one. A batch whose answer cannot
// be used (Null, the wrong number of records, an empty field, a failed call) leaves every
// clocking pending, to be sent again later: such a failure is the link's, not the
// clockings'.
class OracleClockingLoader {
public:
    OracleClockingLoader(state::AppContext& app, DatabaseLink& link, OracleProcedures& procedures,
                         WorkerLogs& logs);

    // A new work file: `workLines` are its lines that hold a row (readClockingLines), which
    // the clockings' RowIndex count.
    void begin(QStringList workLines);

    // Sends the first batch of `bulk` and removes from it the clockings the answer settled.
    LoadOutcome funcLoadClockings(std::vector<ExtDbBulkRecord>& bulk);

private:
    struct Status {
        QString status;
        QString detail;
    };

    bool blnValidateClockingStatus(const QString& reply, qsizetype sent);
    std::vector<Status> subClockingStatusProcess(const QString& reply);
    // Appends the refused clockings of `batch` to the reject file within `rejects`, durably;
    // the unit is finished by the caller once the work file no longer holds the batch.
    bool subMatchClockingwithStatus(const std::vector<ExtDbBulkRecord>& batch,
                                    const std::vector<Status>& statuses,
                                    platform::journal::AppendTransaction& rejects);
    void keepPendingInWorkFile(const std::vector<ExtDbBulkRecord>& pending);
    void logAlways(const QString& text);
    void setStatus(const QString& status);

    state::AppContext& m_app;
    DatabaseLink& m_link;
    OracleProcedures& m_procedures;
    WorkerLogs& m_logs;
    QStringList m_workLines;
    bool m_sizeReported = false;
};

} // namespace kl::external_db
