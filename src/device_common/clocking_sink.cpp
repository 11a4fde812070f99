#include "device_common/clocking_sink.h"

#include <algorithm>

#include <QStringEncoder>

#include "base/log_writer.h"
#include "export/clocking_save.h"
#include "export/rejected_lines.h"
#include "export/writer_run.h"
#include "model/clock_record.h"
#include "platform/append_transaction.h"
#include "platform/clock.h"
#include "settings/clock_names.h"
#include "state/app_context.h"

namespace kl::device_common {

namespace {

using namespace Qt::StringLiterals;

const QString SaveProcedure = u"blnWritePacketToEmpRecsFile"_s;

// A record the family keeps out of the export: its line goes to the reject file instead.
bool isKeptOut(const SinkRecord& record) {
    return !record.rejectReason.isEmpty();
}

// How the reject file names the clock whose records its family kept out.
QString rejectDestination(const model::ClockRecord& clock) {
    QString address;
    QString failure;
    if (!settings::formatClockAddress(clock.SiteNumber, clock.ClockNumber, address, failure))
        address = u"????.????"_s;
    return u"clock "_s + address;
}

// The reject file's records of the block's records at `fresh` that the family kept out.
exporting::RejectedLines keptOutRecords(const QList<SinkRecord>& block,
                                        const QList<qsizetype>& fresh, const QString& destination) {
    exporting::RejectedLines kept(std::size_t(fresh.size()), platform::Clock::now());
    for (qsizetype at = 0; at < fresh.size(); ++at) {
        const SinkRecord& record = block[fresh[at]];
        if (!isKeptOut(record))
            continue;
        const QByteArray line = record.line.toLatin1();
        const QByteArray reason = record.rejectReason.toLatin1();
        kept.add(std::size_t(at), exporting::ClockingLine(line), destination,
                 QLatin1StringView(reason));
    }
    return kept;
}

// The export lines of the block's records at `fresh`, as Latin-1 text with CR LF line ends
// (a character Latin-1 lacks becomes "?"), encoded straight into one buffer.
QByteArray exportBytes(const QList<SinkRecord>& block, const QList<qsizetype>& fresh) {
    qsizetype size = 0;
    for (const qsizetype index : fresh) {
        if (!block[index].line.isEmpty() && !isKeptOut(block[index]))
            size += block[index].line.size() + 2;
    }
    QByteArray bytes(size, Qt::Uninitialized);
    QStringEncoder latin1(QStringEncoder::Latin1);
    char* out = bytes.data();
    for (const qsizetype index : fresh) {
        const QString& line = block[index].line;
        if (line.isEmpty() || isKeptOut(block[index]))
            continue;
        out = latin1.appendToBuffer(out, line);
        *out++ = '\r';
        *out++ = '\n';
    }
    return bytes;
}

// The pending record's lines for the block's records at `fresh`.
QByteArray pendingLines(const QList<SinkRecord>& block, const QList<qsizetype>& fresh) {
    // The identity with its save time: "\\@" and up to 19 digits and a space.
    constexpr qsizetype Stamped = 24;
    qsizetype size = 0;
    for (const qsizetype index : fresh)
        size += block[index].identity.size() + Stamped;
    QByteArray lines;
    lines.reserve(size);
    const QDateTime savedAt = platform::Clock::nowUtc();
    for (const qsizetype index : fresh)
        PendingRecord::appendLine(lines, block[index].identity, savedAt);
    return lines;
}

} // namespace

ClockingSink::ClockingSink(state::AppContext& app, const model::ClockRecord& clock, Options options)
    : m_app(app), m_pending(clock), m_options(std::move(options)),
      m_rejectDestination(rejectDestination(clock)) {}

void ClockingSink::flushSaved() {
    platform::AppendTransaction(exporting::saveJournal(m_app)).finish();
}

bool ClockingSink::open(QString& failure) {
    if (!m_options.clears)
        return true;
    QString rewriteFailure;
    const bool loaded =
        m_pending.load(platform::Clock::nowUtc(), m_earlier, failure, rewriteFailure);
    if (!rewriteFailure.isEmpty())
        m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, rewriteFailure);
    if (loaded)
        return true;
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                          u"Clockings not downloaded: "_s + failure);
    return false;
}

SinkResult
ClockingSink::take(const QList<SinkRecord>& block,
                   const std::function<ClearAnswer(const QList<SinkRecord>& block)>& clear) {
    SinkResult result = save(block);
    if (!result.saved || block.isEmpty())
        return result;
    const model::SavedBlockClearing clearing(m_app.flags);
    const ClearAnswer answer = clear(block);
    result.cleared = answer.cleared;
    if (!answer.cleared)
        result.failure = answer.failure;
    return result;
}

SinkResult ClockingSink::save(const QList<SinkRecord>& block) {
    SinkResult result;
    // A block of nothing but what this download saved and cleared already: the device did
    // not let it go, and taking it again would go round for ever.
    const bool servedAgain =
        !block.isEmpty() && std::all_of(block.begin(), block.end(), [&](const SinkRecord& record) {
            return m_thisDownload.contains(PendingIdentities::keyOfText(record.identity));
        });
    if (servedAgain) {
        result.repeated = block.size();
        result.refused = true;
        result.failure = u"the device served again what this download saved and cleared"_s;
        return result;
    }
    QList<qsizetype> earlierIndexes;
    const QList<qsizetype> freshIndexes = takeFresh(block, earlierIndexes);
    result.repeated = block.size() - freshIndexes.size();
    if (m_taken + block.size() > MaxRecords) {
        forget(block, freshIndexes);
        result.refused = true;
        result.failure =
            u"the device kept serving clockings: more than %1 in one download"_s.arg(MaxRecords);
        return result;
    }
    if (!writeUnit(block, freshIndexes, result)) {
        forget(block, freshIndexes);
        return result;
    }
    for (const qsizetype index : earlierIndexes)
        m_thisDownload.insert(PendingIdentities::keyOfText(block[index].identity));
    m_taken += block.size();
    m_saved += result.written + result.rejected;
    result.saved = true;
    return result;
}

QList<qsizetype> ClockingSink::takeFresh(const QList<SinkRecord>& block,
                                         QList<qsizetype>& earlierIndexes) {
    QList<qsizetype> freshIndexes;
    freshIndexes.reserve(block.size());
    m_thisDownload.reserve(m_thisDownload.size() + block.size());
    for (qsizetype index = 0; index < block.size(); ++index) {
        const QString& identity = block[index].identity;
        const QString& former = block[index].formerIdentity;
        if (m_earlier.contains(identity) || (!former.isEmpty() && m_earlier.contains(former))) {
            earlierIndexes.append(index);
            continue;
        }
        // One look-up: the set grows only for a record it did not hold, which also finds a
        // record the block lists twice.
        const qsizetype known = m_thisDownload.size();
        m_thisDownload.insert(PendingIdentities::keyOfText(identity));
        if (m_thisDownload.size() > known)
            freshIndexes.append(index);
    }
    return freshIndexes;
}

void ClockingSink::forget(const QList<SinkRecord>& block, const QList<qsizetype>& freshIndexes) {
    for (const qsizetype index : freshIndexes)
        m_thisDownload.remove(PendingIdentities::keyOfText(block[index].identity));
}

bool ClockingSink::writeUnit(const QList<SinkRecord>& block, const QList<qsizetype>& freshIndexes,
                             SinkResult& result) {
    return exporting::runTrapped(m_app, SaveProcedure + u"()"_s, [&] {
        const bool keepsPending = m_options.clears && !freshIndexes.isEmpty();
        const exporting::ClockingText text(exportBytes(block, freshIndexes));
        platform::AppendTransaction unit(exporting::saveJournal(m_app));
        QString failure;
        // The pending record goes first: the export's sync makes it durable with the lines.
        if (keepsPending &&
            !unit.append(m_pending.path(), pendingLines(block, freshIndexes), failure)) {
            result.failure = u"Failed to save clockings to file! "_s + failure;
            return false;
        }
        const exporting::RejectedLines keptOut =
            keptOutRecords(block, freshIndexes, m_rejectDestination);
        if (keptOut.lineCount() > 0 && !keepOut(unit, keptOut, result))
            return false;
        if (m_options.extraWrite && !m_options.extraWrite(unit, freshIndexes)) {
            result.failure = u"Failed to save clockings to file!"_s;
            return false;
        }
        const exporting::ClockingSaveResult saved =
            exporting::saveClockings(m_app, text, unit, m_options.archive);
        if (!saved.exported) {
            result.failure = u"Failed to save clockings to file!"_s;
            return false;
        }
        result.written = saved.saved;
        result.rejected = saved.rejected + keptOut.lineCount();
        result.archived = saved.archived;
        // The journal holds the block, on the disk: the files' own flush waits for the end of
        // the download, one for all its blocks.
        unit.finishLeavingFlush();
        return true;
    });
}

bool ClockingSink::keepOut(platform::AppendTransaction& unit,
                           const exporting::RejectedLines& keptOut, SinkResult& result) const {
    QString path;
    QString failure;
    if (!exporting::rejectedTransactionsPath(m_app.settings, path, failure) ||
        !unit.append(path, keptOut.records(), failure)) {
        result.failure = u"Failed to save clockings to file! "_s + failure;
        return false;
    }
    return true;
}

bool ClockingSink::withinCeiling(QString& reason, qint64 claimed) const {
    if (claimed > MaxRecords)
        reason = u"the device kept serving clockings: it claims %1, more than the %2 one download "
                 u"takes"_s.arg(claimed)
                     .arg(MaxRecords);
    else if (m_taken >= MaxRecords)
        reason = u"the device kept serving clockings: stopped after %1"_s.arg(m_taken);
    else if (m_options.deadline.isValid() && platform::Clock::nowUtc() > m_options.deadline)
        reason =
            u"the device kept serving clockings: stopped at the time limit after %1"_s.arg(m_taken);
    return reason.isEmpty();
}

QString archiveNote(const SinkResult& result) {
    return result.archived ? QString() : u" > Archive copy failed"_s;
}

} // namespace kl::device_common
