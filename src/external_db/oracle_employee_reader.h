#pragma once

#include "external_db/get_clockers_machine.h"

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

class OracleProcedures;
class WorkerLogs;

// Reads a clock's employees from the PeopleSoft database: the reply of the get-clockers
// procedure holds one "card,name;" record per employee. A record without exactly one comma
// or with an empty field is logged and left out. A reply that does not end with ";" was cut
// short and counts as a failed read, so the clock's employees are never half listed; an
// empty reply is a clock without employees.
class OracleEmployeeReader final : public ClockerReader {
public:
    OracleEmployeeReader(state::AppContext& app, OracleProcedures& procedures, WorkerLogs& logs);

    bool funcReadQVXClockers(const model::NamePair& group,
                             std::vector<ExtDbClockerRecord>& clockers) override;

private:
    bool subStrQVXClockersRecordsProcess(const QString& reply, const model::NamePair& group,
                                         std::vector<ExtDbClockerRecord>& rows);
    void setStatus(const QString& status);

    state::AppContext& m_app;
    OracleProcedures& m_procedures;
    WorkerLogs& m_logs;
};

} // namespace kl::external_db
