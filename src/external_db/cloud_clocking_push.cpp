/*
 * Pushes one work file's clockings to the cloud in batches. m_pushed counts how many of
 * read.clockings the service has confirmed, and after each confirmed batch the work file is
 * rewritten to hold the refused lines plus the clockings still pending.
 */
#include "external_db/cloud_clocking_push.h"

#include <algorithm>
#include <span>

#include "external_db/cloud_push.h"
#include "external_db/work_files.h"
#include "external_db/worker_logs.h"

namespace kl::external_db {

using namespace Qt::StringLiterals;

LoadOutcome CloudClockingPush::funcUpdateTempovantCloudClockings(const ClockingRead& read) {
    const std::span<const model::TransactionRecord> pending =
        std::span(read.clockings).subspan(std::min(m_pushed, read.clockings.size()));
    if (pending.empty())
        return LoadOutcome::AllStored;
    const std::span<const model::TransactionRecord> batch =
        pending.first(std::min(pending.size(), MaxPushBatch));
    QString failure;
    if (!m_api.push(batch, failure)) {
        m_logs.reportError(u"subInputTransactionFileSaveToCloudDatabase()"_s, failure);
        return LoadOutcome::Failed;
    }
    // Counted before the rewrite, so a failed rewrite does not lead this object to push the batch
    // again.
    m_pushed += batch.size();
    // The refused lines stay with the clockings until the reject file has them.
    QStringList lines;
    for (const RefusedLine& refused : read.refused)
        lines << refused.line;
    for (const model::TransactionRecord& clocking : pending.subspan(batch.size()))
        lines << clocking.RawLine;
    // A failed rewrite is only logged: the batch was confirmed, so the outcome still counts it.
    if (!rewriteWorkFile(lines, failure))
        m_logs.reportError(u"subInputTransactionFileSaveToCloudDatabase()"_s,
                           u"The work file could not be rewritten: "_s + failure);
    return m_pushed == read.clockings.size() ? LoadOutcome::AllStored : LoadOutcome::BatchStored;
}

} // namespace kl::external_db
