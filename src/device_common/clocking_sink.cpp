#include "device_common/clocking_sink.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/log_writer.h"
#include "device_common/record_identity.h"
#include "export/clocking_save.h"
#include "export/rejected_lines.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "platform/journal/append_transaction.h"
#include "platform/private_folder.h"
#include "settings/clock_names.h"

namespace kl::device_common {

namespace {

using namespace Qt::StringLiterals;

const QString SaveProcedure = u"blnWritePacketToEmpRecsFile"_s;

// Why a named record saved before with other content is kept out of the export.
const QString ChangedAfterSave = u"changed at the service after it was saved"_s;

// A record the family keeps out of the export: its line goes to the reject file instead.
bool isKeptOut(const SinkRecord& record) {
    return !record.rejectReason.isEmpty();
}

// A record a clear can take: the device does not keep it, and in a download whose clears name
// the records it has the name they go by.
bool clearable(const SinkRecord& record, bool named) {
    return !record.leftOnDevice && (!named || !record.name.isEmpty());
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
                                        const std::vector<qsizetype>& fresh,
                                        const QString& destination) {
    exporting::RejectedLines kept(std::size_t(fresh.size()), platform::Clock::now());
    for (std::size_t at = 0; at < fresh.size(); ++at) {
        const SinkRecord& record = block[fresh[at]];
        if (!isKeptOut(record))
            continue;
        const QByteArray reason = record.rejectReason.toLatin1();
        kept.add(at, exporting::lineForLog(record.line), destination, QLatin1StringView(reason));
    }
    return kept;
}

bool isBlank(QStringView line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' '; });
}

// The export lines of the block's records at `fresh`, but those the family keeps out and those
// with nothing to export; `places` gets the record's place of each.
QList<QStringView> exportLines(const QList<SinkRecord>& block, const std::vector<qsizetype>& fresh,
                               std::vector<qsizetype>& places) {
    // Sized for them all and written in place, then cut to those written.
    QList<QStringView> lines(qsizetype(fresh.size()));
    QStringView* out = lines.data();
    places.clear();
    for (const qsizetype index : fresh) {
        if (!isBlank(block[index].line) && !isKeptOut(block[index])) {
            *out++ = block[index].line;
            places.push_back(index);
        }
    }
    lines.resize(out - lines.constData());
    return lines;
}

// The places in the block of the export's lines at `lines` of `text`, whose records are at
// `places`; none when the text is not one line a record (a line end inside a record's line).
std::vector<qsizetype> recordPlaces(const std::vector<std::size_t>& lines,
                                    const std::vector<qsizetype>& places,
                                    const exporting::ClockingText& text) {
    std::vector<qsizetype> records;
    if (text.lines().size() != places.size())
        return records;
    for (const std::size_t line : lines)
        records.push_back(places[line]);
    return records;
}

// `a` and `b` (each in block order) together, in block order.
std::vector<qsizetype> merged(const std::vector<qsizetype>& a, const std::vector<qsizetype>& b) {
    std::vector<qsizetype> both;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

// The pending record's lines for the block's records at `indexes`, saved (or met again) `now`,
// under their identity and their earlier one; a record the family keeps out, or one at `aside`,
// is marked as kept aside.
QByteArray pendingLines(const QList<SinkRecord>& block, const std::vector<qsizetype>& indexes,
                        const std::vector<qsizetype>& aside, const QDateTime& now) {
    const QByteArray savedStamp = PendingRecord::savedStamp(now);
    const QByteArray asideStamp = PendingRecord::savedStamp(now, true);
    // Sized once for the most the lines can take, and written in place.
    qsizetype size = 0;
    for (const qsizetype index : indexes) {
        const SinkRecord& record = block[index];
        size += asideStamp.size() + PendingRecord::mostLineBytes(record.identity);
        if (!record.earlierIdentity.isEmpty())
            size += asideStamp.size() + PendingRecord::mostLineBytes(record.earlierIdentity);
    }
    QByteArray lines(size, Qt::Uninitialized);
    char* out = lines.data();
    for (const qsizetype index : indexes) {
        const SinkRecord& record = block[index];
        const bool keptAside =
            isKeptOut(record) || std::binary_search(aside.begin(), aside.end(), index);
        const QByteArray& stamp = keptAside ? asideStamp : savedStamp;
        out = PendingRecord::writeLine(out, record.identity, stamp);
        if (!record.earlierIdentity.isEmpty())
            out = PendingRecord::writeLine(out, record.earlierIdentity, stamp);
    }
    lines.truncate(out - lines.constData());
    return lines;
}

// `block` with the records at `changed` kept out as changed since their save.
QList<SinkRecord> markedChanged(const QList<SinkRecord>& block,
                                const std::vector<qsizetype>& changed) {
    QList<SinkRecord> marked = block;
    for (const qsizetype index : changed)
        marked[index].rejectReason = ChangedAfterSave;
    return marked;
}

// The keys of the identities of `block`, in its order.
std::vector<IdentityKey> identityKeys(const QList<SinkRecord>& block) {
    std::vector<IdentityKey> keys(std::size_t(block.size()));
    std::transform(block.begin(), block.end(), keys.begin(), [](const SinkRecord& record) {
        return record.key ? *record.key : identityKey(record.identity);
    });
    return keys;
}

// `indexes` without those in `left` (both in block order).
QList<qsizetype> without(const std::vector<qsizetype>& indexes,
                         const std::vector<qsizetype>& left) {
    QList<qsizetype> rest;
    std::set_difference(indexes.begin(), indexes.end(), left.begin(), left.end(),
                        std::back_inserter(rest));
    return rest;
}

} // namespace

ClockingSink::ClockingSink(ClockingStore& store, const command_run::RunSession& session,
                           Options options)
    : m_store(store), m_session(session), m_pending(session.clock), m_options(std::move(options)),
      m_rejectDestination(rejectDestination(session.clock)) {}

bool ClockingSink::flushSaved(QString& failure, QString& archiveFailure) {
    platform::journal::AppendTransaction unit(m_store.journal());
    noteSetAside(unit);
    const bool flushed = unit.finish(failure);
    QStringList dropped;
    for (const platform::journal::AppendTransaction::DroppedGroup& group : unit.dropped())
        dropped << group.text();
    archiveFailure = dropped.join(u"; "_s);
    return flushed;
}

void ClockingSink::noteSetAside(const platform::journal::AppendTransaction& unit) {
    if (!unit.setAsideNotice().isEmpty())
        m_setAsideJournals << unit.setAsideNotice();
}

bool ClockingSink::open(QString& failure) {
    if (!m_options.clears)
        return true;
    if (m_pending.load(m_earlier, failure, m_options.named)) {
        m_heldDue = !m_earlier.clears().endsHeld();
        return true;
    }
    m_session.reporter.auditLine(u"Clockings not downloaded: "_s + failure);
    return false;
}

SinkResult
ClockingSink::take(const QList<SinkRecord>& block,
                   const std::function<ClearAnswer(const QList<SinkRecord>& block)>& clear) {
    SinkResult result = save(block);
    if (!result.saved || block.isEmpty())
        return result;
    const ClearAnswer answer = clear(block);
    result.cleared = answer.cleared;
    if (!answer.cleared)
        result.failure = answer.failure;
    return result;
}

SinkResult ClockingSink::save(const QList<SinkRecord>& block) {
    SinkResult result;
    const std::vector<IdentityKey> keys = identityKeys(block);
    // A block of nothing but what this download saved and cleared already: the device did
    // not let it go, and taking it again would go round for ever.
    const bool servedAgain =
        !block.isEmpty() && std::all_of(keys.begin(), keys.end(), [&](const IdentityKey& key) {
            return m_thisDownload.contains(key);
        });
    if (servedAgain) {
        result.listedAgain = block.size();
        result.servedAgain =
            std::count_if(block.begin(), block.end(), [&](const SinkRecord& record) {
                return clearable(record, m_options.named);
            });
        result.refused = true;
        result.failure = u"the device served again what this download saved and cleared"_s;
        return result;
    }
    const Sorted sorted = sort(block, keys);
    result.clearUndone = sorted.clearUndone;
    result.repeated = sorted.savedBefore;
    result.repeatedAside = sorted.keptAsideBefore;
    result.listedAgain = sorted.listedAgain;
    result.leftAsideBefore = sorted.leftAsideBefore;
    if (m_taken + block.size() > MaxRecords) {
        forget(keys, sorted);
        result.refused = true;
        result.failure =
            u"the device kept serving clockings: more than %1 in one download"_s.arg(MaxRecords);
        return result;
    }
    const bool written = sorted.changed.empty()
                             ? writeUnit(block, sorted, result)
                             : writeUnit(markedChanged(block, sorted.changed), sorted, result);
    if (!written) {
        forget(keys, sorted);
        return result;
    }
    if (m_options.clears && !block.isEmpty()) {
        m_heldDue = false;
        m_clearableSaved = m_clearableSaved ||
                           std::any_of(block.begin(), block.end(), [](const SinkRecord& record) {
                               return !record.leftOnDevice;
                           });
    }
    result.leftKeptAside =
        std::count_if(sorted.fresh.begin(), sorted.fresh.end(),
                      [&](qsizetype at) { return block[at].leftOnDevice && isKeptOut(block[at]); });
    m_taken += block.size();
    m_saved += result.written + result.rejected;
    result.changed = qsizetype(sorted.changed.size());
    result.firstMet = qsizetype(sorted.fresh.size() + sorted.earlier.size());
    result.servedAgain = sorted.servedAgain;
    result.saved = true;
    return result;
}

ClockingSink::Sorted ClockingSink::sort(const QList<SinkRecord>& block,
                                        const std::vector<IdentityKey>& keys) {
    Sorted sorted;
    sorted.fresh.reserve(block.size());
    m_thisDownload.reserve(block.size());
    for (const IdentityKey& key : keys)
        m_thisDownload.prefetch(key);
    const qint64 today = PendingRecord::dayOf(recordNow());
    for (qsizetype index = 0; index < block.size(); ++index) {
        const SinkRecord& record = block[index];
        const IdentityKey& key = keys[index];
        if (m_thisDownload.contains(key)) {
            // Listed twice in this download, in this block or an earlier one: counted once.
            ++sorted.listedAgain;
            sorted.servedAgain += clearable(record, m_options.named);
            continue;
        }
        // Every record joins this download as the block first meets it, so that a second
        // listing of it in the block is known as one.
        m_thisDownload.insert(key);
        const PendingIdentities::Met met = m_earlier.meet(key, today);
        Held held = met.held;
        quint16 lastDay = met.lastDay;
        // Met again on a later day: written anew, so that the record counts its days from now.
        if (met.renewalDue && m_options.clears)
            sorted.renewed.push_back(index);
        if (!record.earlierIdentity.isEmpty()) {
            const PendingIdentities::Met earlier = m_earlier.meet(record.earlierIdentity, today);
            // Known under one of its two names alone: both are written (a renewal writes both).
            if ((held == Held::No) != (earlier.held == Held::No) && !met.renewalDue &&
                m_options.clears)
                sorted.renamed.push_back(index);
            if (held == Held::No) {
                held = earlier.held;
                lastDay = earlier.lastDay;
            }
        }
        if (held == Held::No && !record.formerIdentity.isEmpty()) {
            const PendingIdentities::Met former = m_earlier.meet(record.formerIdentity, today);
            held = former.held;
            lastDay = former.lastDay;
            // Known by its former name alone: it is written under its identity too.
            if (held != Held::No && m_options.clears)
                sorted.renamed.push_back(index);
        }
        // Served again after a clear that could take it: that clear was not carried out. A record
        // no clear names (left on the device, or without the name a named device's clear
        // acknowledges) tells nothing of the clears.
        if (held != Held::No && clearable(record, m_options.named))
            sorted.clearUndone = noteServedAgain(lastDay) || sorted.clearUndone;
        if (held == Held::Saved) {
            sorted.earlier.push_back(index);
            ++sorted.savedBefore;
            continue;
        }
        if (held == Held::KeptAside) {
            sorted.earlier.push_back(index);
            sorted.earlierAside.push_back(index);
            if (met.renewalDue && m_options.clears)
                sorted.renewedAside.push_back(index);
            ++sorted.keptAsideBefore;
            sorted.leftAsideBefore += record.leftOnDevice;
            continue;
        }
        sorted.fresh.push_back(index);
        if (!record.name.isEmpty() && m_earlier.holdsName(record.name))
            sorted.changed.push_back(index);
    }
    return sorted;
}

void ClockingSink::forget(const std::vector<IdentityKey>& keys, const Sorted& sorted) {
    for (const std::vector<qsizetype>* indexes : {&sorted.fresh, &sorted.earlier}) {
        for (const qsizetype index : *indexes)
            m_thisDownload.remove(keys[index]);
    }
}

bool ClockingSink::writeUnit(const QList<SinkRecord>& block, const Sorted& sorted,
                             SinkResult& result) {
    return m_store.trapped(SaveProcedure + u"()"_s, [&] {
        // The first save of what the clock serves says that it holds it, ahead of its lines.
        const bool heldToSay = m_options.clears && m_heldDue && !block.isEmpty();
        const QDateTime now = recordNow();
        std::vector<qsizetype> places;
        const exporting::ClockingText text(exportLines(block, sorted.fresh, places));
        platform::journal::AppendTransaction unit(m_store.journal());
        noteSetAside(unit);
        // The new records no payroll file took: those every export file refused.
        std::vector<qsizetype> reachedNone;
        // The pending record joins the unit once the export knows which lines reached no payroll
        // file, so a record served again is said to be kept aside before, not saved; the unit's
        // one sync makes it durable with the lines. The undone clears go first: a held event
        // after them is the clock's next.
        const auto writePending = [&](const std::vector<std::size_t>& refused, QString& failure) {
            reachedNone = recordPlaces(refused, places, text);
            if (!m_options.clears)
                return true;
            const QByteArray pending =
                m_undoneLines + (heldToSay ? ClearHistory::heldLine(now) : QByteArray()) +
                pendingLines(block, sorted.fresh, merged(sorted.changed, reachedNone), now) +
                pendingLines(block, sorted.renamed, sorted.earlierAside, now) +
                pendingLines(block, sorted.renewed, sorted.renewedAside, now);
            return pending.isEmpty() || unit.append(m_pending.path(), pending, failure,
                                                    platform::journal::FileRole::PendingRecord,
                                                    platform::PrivateFileMode);
        };
        const exporting::RejectedLines keptOut =
            keptOutRecords(block, sorted.fresh, m_rejectDestination);
        if (keptOut.lineCount() > 0 && !keepOut(unit, keptOut, result))
            return false;
        // The copy of what the device served takes no record a second time either.
        if (m_options.extraWrite &&
            !m_options.extraWrite(unit, without(sorted.fresh, sorted.changed))) {
            result.failure = u"Failed to save clockings to file!"_s;
            return false;
        }
        const exporting::ClockingSaveResult saved =
            m_store.save(text, unit, m_options.archive, writePending);
        if (!saved.exported) {
            result.failure = (u"Failed to save clockings to file! "_s + saved.failure).trimmed();
            return false;
        }
        result.written = saved.saved;
        result.rejected = qsizetype(text.lines().size()) - saved.saved + keptOut.lineCount();
        result.refusedBy = saved.refusedBy;
        result.inAlternates = saved.inAlternates;
        result.archived = saved.archived;
        result.archiveFailure = saved.archiveFailure;
        // The journal holds the block, on the disk: the files' own flush waits for the end of
        // the download, one for all its blocks.
        unit.finishLeavingFlush();
        m_undoneLines.clear();
        return true;
    });
}

bool ClockingSink::keepOut(platform::journal::AppendTransaction& unit,
                           const exporting::RejectedLines& keptOut, SinkResult& result) const {
    QString path;
    QString failure;
    if (!m_store.rejectFilePath(path, failure) ||
        !unit.append(path, keptOut.records(), failure, platform::journal::FileRole::Reject)) {
        result.failure =
            u"Failed to save clockings to file! "_s + m_store.namingOwnHolder(path, failure);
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
    else if (m_session.deadline.isValid() && platform::Clock::nowUtc() > m_session.deadline)
        reason =
            u"the device kept serving clockings: stopped at the time limit after %1"_s.arg(m_taken);
    return reason.isEmpty();
}

QString archiveNote(const SinkResult& result) {
    return result.archived ? QString() : u" > Archive copy failed"_s;
}

} // namespace kl::device_common
