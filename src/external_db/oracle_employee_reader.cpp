/*
 * Reads one clock group's employees through the get-clockers procedure and turns its text reply
 * into clocker records. funcReadQVXClockers checks the group, calls the procedure, logs what came
 * back and hands the text to subStrQVXClockersRecordsProcess, which splits it into "card,name"
 * records. Both keep the status line in the shared application settings current through setStatus.
 */
#include "external_db/oracle_employee_reader.h"

#include "external_db/oracle_procedures.h"
#include "external_db/worker_logs.h"
#include "state/app_context.h"

namespace kl::external_db {

using namespace Qt::StringLiterals;

OracleEmployeeReader::OracleEmployeeReader(state::AppContext& app, OracleProcedures& procedures,
                                           WorkerLogs& logs)
    : m_app(app), m_procedures(procedures), m_logs(logs) {}

bool OracleEmployeeReader::funcReadQVXClockers(const model::NamePair& group,
                                               std::vector<ExtDbClockerRecord>& clockers) {
    const QString procedure = u"funcReadQVXClockers("_s + group.Name + u')';
    // group.Name is checked before any call, so a group without one never reaches the database.
    if (group.Name.isEmpty()) {
        m_logs.reportError(procedure, u"The clock "_s + group.Value + u" has no address"_s);
        return false;
    }
    setStatus(u"Calling Employees of Group: "_s + group.Value);
    m_logs.getClockersTrans(group.Name + u' ' + group.Value + u" - Clock Group Sent"_s);
    QVariant reply;
    QString failure;
    if (!m_procedures.getClockers(group.Value, reply, failure)) {
        m_logs.reportError(procedure, failure);
        return false;
    }
    // A null reply is a failed read but not an error: only the transaction log notes it, and
    // nothing is reported.
    if (reply.isNull()) {
        m_logs.getClockersTrans(u" - Records Received"_s);
        return false;
    }
    const QString text = reply.toString();
    m_logs.getClockersTrans(u"- Total Records Received "_s + QString::number(text.count(u';')));
    m_logs.getClockersTrans(text + u" - Records Received"_s);
    // Rows gather apart and join `clockers` only on success, so a cut-short reply adds nothing to
    // it.
    std::vector<ExtDbClockerRecord> rows;
    if (!subStrQVXClockersRecordsProcess(text, group, rows)) {
        m_logs.reportError(procedure, u"The reply for clock "_s + group.Value +
                                          u" does not end with \";\": it was cut short"_s);
        return false;
    }
    clockers.insert(clockers.end(), rows.begin(), rows.end());
    return true;
}

bool OracleEmployeeReader::subStrQVXClockersRecordsProcess(const QString& reply,
                                                           const model::NamePair& group,
                                                           std::vector<ExtDbClockerRecord>& rows) {
    QStringList records = reply.split(u';');
    // Splitting on ';' leaves an empty last piece only when the reply ends with ';'. So
    // "12,Ann;34,Bob;" gives two records, "12,Ann;34" fails, and an empty reply gives none and
    // succeeds.
    if (!records.takeLast().isEmpty())
        return false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QStringList fields = records[i].split(u',');
        // A record needs exactly one comma and two non-empty fields; "12,Ann,X" or ",Ann" is
        // logged and skipped without failing the read.
        if (fields.size() != 2 || fields[0].isEmpty() || fields[1].isEmpty()) {
            m_logs.getClockersAudit(u"Bad Transaction at Record No : "_s + QString::number(i + 1));
            setStatus(u"Bad Transaction found at Record No:"_s + QString::number(i));
            continue;
        }
        rows.push_back({group.Name, group.Value, fields[0], fields[1], {}});
        m_logs.getClockersAudit(u"Split and Downloaded Record : "_s + QString::number(i));
    }
    setStatus(u"Employees ("_s + QString::number(records.size()) +
              u") profiles retrieved for Group "_s + group.Value);
    return true;
}

void OracleEmployeeReader::setStatus(const QString& status) {
    m_app.ExtDbSettings.GetClockersStatus = status;
}

} // namespace kl::external_db
