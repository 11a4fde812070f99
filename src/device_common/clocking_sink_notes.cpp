// What the sink notes in the clock's pending record besides a save's lines (the clears the
// device undid, the clear it acknowledged, a whole listing, how far a download the end rule
// ended read) and the time those lines take.
#include "device_common/clocking_sink.h"

#include <algorithm>

#include <QTimeZone>

#include "base/clock_message.h"
#include "device_common/pending_line.h"
#include "platform/clock.h"
#include "platform/journal/append_transaction.h"
#include "platform/private_folder.h"

namespace kl::device_common {

using namespace Qt::StringLiterals;

// Gives a new line's time. When the record's latest stamp is ahead of this computer's clock but
// not far ahead, the line takes that stamp, so the record's times do not run backwards. When the
// stamp is not ahead, or is far ahead, the line takes the computer's UTC time.
QDateTime ClockingSink::recordNow() const {
    const QDateTime now = platform::Clock::nowUtc();
    if (!m_earlier.stampedAfter(now) || m_earlier.stampedFarAhead(now))
        return now;
    return QDateTime::fromSecsSinceEpoch(*m_earlier.latestStamp(), QTimeZone::utc());
}

// Does nothing unless clears are noted. An undone clear found for `lastDay` only adds its line to
// m_undoneLines; nothing is written here. Answers whether that clear had taken a whole listing,
// and false when no clear matched.
bool ClockingSink::noteServedAgain(quint16 lastDay) {
    if (!m_options.clears)
        return false;
    const std::optional<ClearHistory::UndoneClear> undone = m_earlier.undoClearOf(lastDay);
    if (!undone)
        return false;
    m_undoneLines += ClearHistory::undoneLine(undone->seconds);
    return undone->listedWhole;
}

// Answers empty on success and when nothing is done; otherwise answers the failure text, which
// also goes to the audit. Unmet clockings are forgotten first, and the whole-listing line is
// appended and flushed at once only after that, so a failed forget writes no listing line.
QString ClockingSink::forgetUnmet() {
    if (!m_options.clears)
        return {};
    const QDateTime now = platform::Clock::nowUtc();
    // A listing whose time is not known tells nothing of how long the clock went without a
    // record.
    if (m_earlier.stampedAfter(now)) {
        // Only a stamp far ahead is told to the user; one merely ahead is passed over without a
        // word.
        if (m_earlier.stampedFarAhead(now))
            sayStampedFarAhead(now);
        return {};
    }
    QString failure;
    QString unnoted;
    if (!m_pending.forgetUnmet(m_earlier, now, failure))
        unnoted = u"The pending record keeps clockings the clock no longer holds: "_s + failure;
    else if (!appendToRecord(ClearHistory::listedLine(now), failure, Flush::Now))
        unnoted = u"The pending record could not note the clock's whole listing: "_s + failure;
    else
        return {};
    m_session.reporter.auditLine(unnoted);
    return unnoted;
}

// Nothing is forgotten until this computer's clock reads later than the record: the user hears
// why, and where the time stands that keeps it.
void ClockingSink::sayStampedFarAhead(const QDateTime& now) const {
    const qint64 latest = *m_earlier.latestStamp();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(latest, QTimeZone::utc());
    const QString text =
        u"The pending record %1 holds the time %2%3, years ahead of this computer's clock (%4): "
        u"nothing in it is forgotten while the clock reads earlier"_s.arg(
            m_pending.path(), QString::fromLatin1(SaveStampStart) + QString::number(latest),
            at.isValid() ? u" ("_s + at.toString(Qt::ISODate) + u')' : QString(),
            now.toString(Qt::ISODate));
    m_session.reporter.auditLine(text);
    m_session.reporter.noticeLine(base::clockMessage(m_session.clock, text));
}

// Does nothing unless a clearable save was made. The clear line is stamped by recordNow and left
// to flush with the saves rather than at once.
QString ClockingSink::noteCleared() {
    QString failure;
    if (!m_clearableSaved ||
        appendToRecord(ClearHistory::clearedLine(recordNow()), failure, Flush::WithTheSaves))
        return {};
    const QString unnoted = u"The pending record could not note the clock's clear: "_s + failure;
    m_session.reporter.auditLine(unnoted);
    return unnoted;
}

// The first read counts from the earlier of the recorded first read and the readers' pace; with no
// read recorded (latest 0), it counts from the pace alone, and with no pace, from `now`. Example:
// firstAt 900, pace 1000, now 2000 gives 900, which is returned as it stands. firstAt 3000 with
// now 2000 is reported and clamped to 2000.
ClearHistory::RuleEndedReads ClockingSink::ruleEndedReads(qint64 now) const {
    const ClearHistory& clears = m_earlier.clears();
    ClearHistory::RuleEndedReads reads = clears.ruleEndedReads();
    const qint64 paceFrom = clears.readersPaceFrom().value_or(now);
    reads.firstAt = reads.latest == 0 ? paceFrom : std::min(reads.firstAt, paceFrom);
    if (reads.firstAt <= now)
        return reads;
    const auto utc = [](qint64 seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(Qt::ISODate);
    };
    const QString text =
        u"The pending record %1 counts how far the clock's next downloads read from %2, ahead of "
        u"this computer's clock (%3): they count from %3 instead"_s.arg(
            m_pending.path(), utc(reads.firstAt), utc(now));
    m_session.reporter.auditLine(text);
    m_session.reporter.noticeLine(base::clockMessage(m_session.clock, text));
    reads.firstAt = now;
    return reads;
}

// Noted only when clears are noted, and flushed with the saves.
QString ClockingSink::noteRuleEnded(const ClearHistory::RuleEndedReads& reads) {
    QString failure;
    if (!m_options.clears || appendToRecord(ClearHistory::ruleEndedLine(recordNow(), reads),
                                            failure, Flush::WithTheSaves))
        return {};
    const QString unnoted =
        u"The pending record could not note how far the download read the clock: "_s + failure;
    m_session.reporter.auditLine(unnoted);
    return unnoted;
}

// One journal unit per append: set-aside journals are noted in it first, then the lines go to the
// pending record in private mode and are synced. A failed append or sync rolls the whole unit
// back. Flush::Now answers what finish says; otherwise the unit finishes without the flush and the
// call answers true.
bool ClockingSink::appendToRecord(const QByteArray& lines, QString& failure, Flush flush) {
    platform::journal::AppendTransaction unit(m_store.journal());
    noteSetAside(unit);
    if (unit.append(m_pending.path(), lines, failure, platform::journal::FileRole::PendingRecord,
                    platform::PrivateFileMode) &&
        unit.sync(failure)) {
        if (flush == Flush::Now)
            return unit.finish(failure);
        unit.finishLeavingFlush();
        return true;
    }
    unit.rollBack();
    return false;
}

} // namespace kl::device_common
