#include "external_db/oracle_clocking_loader.h"

#include <algorithm>
#include <set>

#include "external_db/database_link.h"
#include "external_db/oracle_procedures.h"
#include "external_db/work_files.h"
#include "external_db/worker_logs.h"
#include "platform/journal/append_transaction.h"
#include "platform/text_lines.h"
#include "settings/data_paths.h"
#include "state/app_context.h"

namespace kl::external_db {

namespace {

using namespace Qt::StringLiterals;

QString dateText(const ExtDbBulkRecord& clocking) {
    return clocking.ClockingDate.toString(u"dd/MM/yyyy"_s);
}

// One record of the batch text: "clock,card,DD/MM/YYYY hh:mm;".
QString batchRecord(const ExtDbBulkRecord& clocking) {
    return clocking.ClockText + u',' + clocking.CardNumber + u',' + dateText(clocking) + u' ' +
           clocking.ClockingTime.toString(u"HH:mm"_s) + u';';
}

// The records of a reply: the texts before each ";"; text after the last one is ignored.
QStringList replyRecords(const QString& reply) {
    QStringList records = reply.split(u';');
    records.removeLast();
    return records;
}

// The database's text in a line of ours: a line break in it must not start a new line.
QString oneLine(QString text) {
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

} // namespace

OracleClockingLoader::OracleClockingLoader(state::AppContext& app, DatabaseLink& link,
                                           OracleProcedures& procedures, WorkerLogs& logs)
    : m_app(app), m_link(link), m_procedures(procedures), m_logs(logs) {}

void OracleClockingLoader::begin(QStringList workLines) {
    m_workLines = std::move(workLines);
    m_sizeReported = false;
}

LoadOutcome OracleClockingLoader::funcLoadClockings(std::vector<ExtDbBulkRecord>& bulk) {
    const qint32 bulkWriteSize = m_app.ExtDbSettings.MaxBulkWriteSize;
    if (bulk.empty())
        return LoadOutcome::AllStored;
    if (bulkWriteSize < 1) {
        // Every batch would be empty and the queue would never move: wait for a usable size.
        setStatus(u"MaxBulkWriteSize must be at least 1"_s);
        if (!m_sizeReported) {
            m_sizeReported = true;
            m_logs.reportError(u"funcLoadClockings()"_s,
                               u"No clocking is sent while MaxBulkWriteSize is "_s +
                                   QString::number(bulkWriteSize) + u": it must be at least 1"_s);
        }
        return LoadOutcome::Refused;
    }
    const std::size_t most =
        std::min<std::size_t>(static_cast<std::size_t>(bulkWriteSize), bulk.size());
    QString batchText;
    std::size_t sent = 0;
    for (; sent < most; ++sent) {
        const QString record = batchRecord(bulk[sent]);
        if (sent > 0 && batchText.size() + record.size() > MaxBatchTextLength)
            break;
        batchText += record;
    }
    const std::vector<ExtDbBulkRecord> batch(bulk.begin(), bulk.begin() + sent);
    setStatus(u"calling Load Clockings Oracle Proc......"_s);
    m_logs.loadClockingsTrans(batchText + u"Send Records"_s);
    if (!m_link.blnConnectionOpen()) {
        m_app.ExtDbSettings.Connected = false;
        return LoadOutcome::NotSent;
    }
    QVariant reply;
    QString failure;
    if (!m_procedures.loadClockings(batchText, reply, failure)) {
        m_logs.loadClockingsTrans(u"ERROR- funcLoadClockings "_s + failure);
        m_logs.reportError(u"funcLoadClockings()"_s, failure);
        return LoadOutcome::Failed;
    }
    if (reply.isNull()) {
        logAlways(u"Received NULL Status"_s);
        return LoadOutcome::Failed;
    }
    const QString text = reply.toString();
    m_logs.loadClockingsTrans(QString::number(text.count(u';')) + u" - Total Records Received "_s);
    m_logs.loadClockingsTrans(text + u" - Received Status"_s);
    setStatus(u"Load Clockings Oracle Proc Received Response"_s);
    if (!blnValidateClockingStatus(text, static_cast<qsizetype>(sent)))
        return LoadOutcome::Failed;
    // The refused clockings of the batch and the work file without the batch take effect
    // together, when the work file is replaced: a stop before that leaves neither.
    platform::journal::AppendTransaction rejects(rejectJournal(m_app, RejectedTempTransactionFile));
    if (!subMatchClockingwithStatus(batch, subClockingStatusProcess(text), rejects))
        return LoadOutcome::Failed;
    bulk.erase(bulk.begin(), bulk.begin() + sent);
    keepPendingInWorkFile(bulk);
    rejects.finish();
    m_app.ExtDbSettings.PendingRecordCount = static_cast<qint32>(bulk.size());
    setStatus(QString::number(static_cast<qint64>(bulk.size()) - 1) +
              u" -Loading Clockings  Records "_s);
    return bulk.empty() ? LoadOutcome::AllStored : LoadOutcome::BatchStored;
}

bool OracleClockingLoader::blnValidateClockingStatus(const QString& reply, qsizetype sent) {
    const QStringList records = replyRecords(reply);
    if (records.size() != sent) {
        const QString text = u"Invalid Response: Received Records are not equal to sent Records "_s;
        setStatus(text);
        logAlways(text);
        return false;
    }
    setStatus(u"Validating Received Data "_s + QString::number(records.size()) + u" records"_s);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QStringList fields = records[i].split(u',');
        if (fields.size() < 2 || fields[0].isEmpty() || fields[1].isEmpty()) {
            const QString text = u"Received Data is not Valid Null Values Found at Record No: "_s;
            setStatus(text + QString::number(i));
            logAlways(text + QString::number(i + 1));
            return false;
        }
    }
    return true;
}

std::vector<OracleClockingLoader::Status>
OracleClockingLoader::subClockingStatusProcess(const QString& reply) {
    std::vector<Status> statuses;
    for (const QString& record : replyRecords(reply)) {
        const QStringList fields = record.split(u',');
        statuses.push_back({fields.value(0), fields.value(1)});
    }
    m_logs.loadClockingsAudit(QString::number(statuses.size()) +
                              u" - Responses received against Load Clockings from Oracle DB "_s);
    setStatus(u"Bulk Clockings divided into "_s + QString::number(statuses.size()) + u" records"_s);
    return statuses;
}

// Every clocking the database did not accept is kept in the reject file, durably, before the
// batch counts as done; when that fails, nothing of the batch is settled.
bool OracleClockingLoader::subMatchClockingwithStatus(
    const std::vector<ExtDbBulkRecord>& batch, const std::vector<Status>& statuses,
    platform::journal::AppendTransaction& rejects) {
    QStringList rejected;
    for (std::size_t j = 0; j < batch.size(); ++j) {
        const ExtDbBulkRecord& clocking = batch[j];
        if (statuses[j].status.compare(u"Y"_s, Qt::CaseInsensitive) == 0) {
            m_logs.loadClockingsAudit(clocking.ClockText + u"Status Approved"_s);
            continue;
        }
        const QString line =
            clocking.ClockText + u',' + clocking.CardNumber + u',' + dateText(clocking) + u',' +
            clocking.ClockingTime.toString(u"HH:mm:ss"_s) + u',' + oneLine(statuses[j].status);
        rejected << line;
        logAlways(u"Received Data has 'N' STATUS "_s + line);
    }
    if (!rejected.isEmpty()) {
        const QString path = settings::dataFilePath(m_app.settings, RejectedTempTransactionFile);
        QString failure;
        if (!rejects.settleWith(workFilePath(), failure) ||
            !rejects.append(path, platform::latin1CrlfLines(rejected), failure,
                            platform::journal::FileRole::Reject) ||
            !rejects.sync(failure)) {
            rejects.rollBack();
            m_logs.loadClockingsTrans(u"subMatchClockingwithStatus() :"_s + failure);
            m_logs.reportError(u"subMatchClockingwithStatus()"_s, failure);
            return false;
        }
        m_logs.loadClockingsAudit(
            u"Rejected Record Saved in text file -subMatchClockingwithStatus"_s);
    }
    m_logs.loadClockingsAudit(
        u"Records Transfered To Oracle DB Successfully  -subMatchClockingwithStatus"_s);
    return true;
}

// The work file keeps only the pending clockings, in their file order. When it cannot be
// rewritten the loader goes on from memory; only a stop before the next rewrite would then
// send the settled clockings again.
void OracleClockingLoader::keepPendingInWorkFile(const std::vector<ExtDbBulkRecord>& pending) {
    std::set<qint32> rows;
    for (const ExtDbBulkRecord& clocking : pending)
        rows.insert(clocking.RowIndex);
    QStringList lines;
    for (qint32 row : rows)
        lines << m_workLines.value(row);
    QString failure;
    if (!rewriteWorkFile(lines, failure))
        m_logs.reportError(u"funcLoadClockings()"_s,
                           u"The work file could not be rewritten: "_s + failure);
}

// Lines of the transaction log that are written whatever its setting.
void OracleClockingLoader::logAlways(const QString& text) {
    m_app.log.subWriteLog(base::ExternalDbLogsFolder, u"LoadClockingsTransLog_"_s, text);
}

void OracleClockingLoader::setStatus(const QString& status) {
    m_app.ExtDbSettings.LoadClockingsStatus = status;
}

} // namespace kl::external_db
