#include "device_common/clocking_download.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QStringList>
#include <QTimeZone>

#include "command_run/run_session.h"
#include "device_common/download_verdict.h"
#include "export/clocking_save.h"
#include "platform/clock.h"

namespace kl::device_common {

namespace {

using namespace Qt::StringLiterals;
using Ending = DownloadReport::Ending;
using Stage = DownloadReport::Stage;

class Driver {
public:
    Driver(ClockingStore& store, const command_run::RunSession& session, BlockSource& source,
           const DownloadOptions& options)
        : m_session(session), m_source(source), m_options(options),
          m_sink(store, session,
                 {.clears = options.clears,
                  .named = options.named,
                  .archive = options.archive,
                  .extraWrite = options.extraWrite}) {}

    DownloadReport run();

private:
    Ending takeBlocks();
    // Saves the block and clears it, block by block or after the last, and counts it; how the
    // download ends when it ends there.
    std::optional<Ending> takeBlock(FetchedBlock& block);
    // Counts a block the device answered with, as the sink sorted it (an empty result for an
    // answer of nothing); false with the reason once past a ceiling.
    bool countBlock(const FetchedBlock& block, const SinkResult& sorted, QString& failure);
    // The end rule, on the counts so far: why it ends the download, empty while it does not.
    QString endRuleReason(bool& passableByTheNext) const;
    // The download ends as the end rule ends it, for `failure`, with what it read: the lines
    // read, and what the source tells of them, where the device lets go of nothing before its
    // end of list.
    QString ruleEnded(const QString& failure, bool passableByTheNext);
    // The device kept serving past the download's deadline or the records one download takes:
    // it ends as the end rule ends it, said with what it read.
    Ending keptServing(const QString& failure);
    // A clearing download of a device that lets go of nothing before its end of list, ended by
    // the rule, is noted in the pending record with the lines it read, for the next to read
    // further.
    void noteRuleEnded();
    // What the note says the next download reads on from, after the note before `notedBefore`.
    qint64 readFurtherFrom(qint64 notedBefore) const;
    // A clearing download whose device served fewer records than it said it holds, or listed
    // again what it acknowledged as cleared, asks it once more: a device that then says it holds
    // nothing is emptied, which is said; one that holds records still holds them
    // (DownloadReport::heldAfterClear).
    void askWhetherEmptied();
    void markEndDue();
    Ending clearAfterLastBlock();
    Ending notCleared(const QString& failure);
    void count(const SinkResult& result);
    Ending fail(const QString& failure, DownloadReport::Stage stage);
    void logRepeated() const;
    bool listedWhole() const;

    const command_run::RunSession& m_session;
    BlockSource& m_source;
    const DownloadOptions& m_options;
    ClockingSink m_sink;
    DownloadReport m_report;
    bool m_failed = false;
    // Every block the device answered with, the records they brought that the download had not
    // met, the blocks in a row that brought little (bringsLittle) and what they brought.
    qint64 m_answeredBlocks = 0;
    qint64 m_metRecords = 0;
    qint32 m_fruitlessInARow = 0;
    qint64 m_broughtInFruitlessRow = 0;
    // For the rule's words, the answers in a row that brought no record new to the payroll files
    // (an earlier download's saved records, met again, are repeats to them), and fewer than they
    // served copies of records met or saved before (held back as the device's own too):
    // at least the rule's row, which counts what the source held as the device's own as brought.
    qint64 m_noneNewInARow = 0;
    qint64 m_littleNewInARow = 0;
    // What the download could not use, and the new records it saved to the payroll files
    // (FreeUnusablePerDownload).
    qint64 m_unusable = 0;
    qint64 m_usable = 0;
    // Something is saved that the source's request after its last block must follow.
    bool m_endDue = false;
    // Every block up to the device's end of list is saved (a failed clear after it takes
    // nothing from what the list showed).
    bool m_listedWhole = false;
    // The device served again, in this download, what this download's acknowledged clears took.
    bool m_keptSeen = false;
    // Records are saved that no acknowledged clear took yet.
    bool m_savedUncleared = false;
    // The end rule ended the download (countBlock), and where a download of the same list ends
    // too, or sooner, by its counts: what this one saved counts neither way there, which widens
    // no allowance.
    bool m_ruleEnded = false;
    bool m_endsHereAgain = false;
    // The lines the download read (DownloadReport::linesRead), and those it reads before the end
    // rule may end it, as an earlier download the rule ended noted them (FurtherEachDownload).
    qint64 m_linesRead = 0;
    qint64 m_mayRead = 0;
    // What the earlier downloads the rule ended noted, readers' pace counted from no later than
    // this computer's clock at the download's start.
    ClearHistory::RuleEndedReads m_reads;
    const qint64 m_now = platform::Clock::nowUtc().toSecsSinceEpoch();
};

DownloadReport Driver::run() {
    m_report.clears = m_options.clears;
    QString failure;
    if (!m_sink.open(failure))
        m_report.ending = fail(failure, Stage::Opening);
    else if (m_session.stopped())
        m_report.ending = Ending::Stopped;
    else if (!m_source.prepare(failure))
        m_report.ending = fail(failure, Stage::Preparing);
    else {
        m_report.listReached = true;
        if (m_source.clearsAfterLastBlock()) {
            m_reads = m_sink.ruleEndedReads(m_now);
            m_mayRead = readsBeforeTheRule(m_reads, m_now);
        }
        m_report.ending = takeBlocks();
    }
    m_report.claimed = m_source.claimedCount();
    m_keptSeen = m_keptSeen || m_source.keptWhatItCleared();
    askWhetherEmptied();
    m_report.linesRead = m_linesRead;
    m_report.ruleEndsEveryDownload = m_endsHereAgain && m_source.clearsAfterLastBlock();
    noteRuleEnded();
    m_report.savedLeftOnDevice = m_options.clears && m_savedUncleared &&
                                 !m_report.clearUnconfirmed && !m_options.clearSaysWhereSavedAre;
    m_report.clearKept = m_report.clearKept || m_keptSeen;
    QStringList diskFaults;
    // Only a download that got to its end had every clear it sent acknowledged; one that saw the
    // device keep what it acknowledged knows that they were not all carried out, and the next
    // download serving those records again tells nothing new.
    if (m_report.complete() && !m_keptSeen)
        diskFaults << m_sink.noteCleared();
    // Every save is durable in its journal already: the files themselves are flushed once, for
    // all blocks, before the download reports. Until they are, the journal alone holds them.
    QString unflushed;
    QString archiveLeftOut;
    m_report.journalKeepsSaved = !m_sink.flushSaved(unflushed, archiveLeftOut);
    if (m_report.journalKeepsSaved)
        diskFaults << unflushed;
    else if (listedWhole())
        diskFaults << m_sink.forgetUnmet();
    diskFaults.removeAll(QString());
    m_report.notOnDisk = diskFaults.join(u"; "_s);
    if (!archiveLeftOut.isEmpty() && m_report.archived) {
        m_report.archived = false;
        m_report.archiveFailure = archiveLeftOut;
    }
    // An earlier save's lines that its journal alone held, set aside by this download's saves,
    // are in no payroll file: said as the start says such a journal.
    m_report.setAsideJournals = m_sink.setAsideJournals();
    // Among the clock's result lines in every family, as the counts it follows are, and in the
    // audit log after the download's own lines, which may have said the clockings saved.
    for (const QString& fault : m_report.setAsideJournals + QStringList{m_report.notOnDisk}) {
        if (fault.isEmpty())
            continue;
        m_session.reporter.resultLine(fault);
        m_session.reporter.auditLine(fault);
    }
    if (!m_report.archived)
        m_session.reporter.auditLine(archiveCopyMissingText(m_report));
    logRepeated();
    return m_report;
}

Ending Driver::takeBlocks() {
    for (;;) {
        if (m_session.stopped())
            return Ending::Stopped;
        QString failure;
        if (!m_sink.withinCeiling(failure, m_source.claimedCount()))
            return keptServing(failure);
        FetchedBlock block;
        const Fetched fetched = m_source.fetch(block, m_report.saved + m_report.rejected, failure);
        if (fetched == Fetched::KeptServing) {
            m_linesRead += block.heldBack;
            return keptServing(failure);
        }
        if (fetched == Fetched::Failed) {
            // What STOP broke off is no failure of the device's.
            if (m_session.stopped())
                return Ending::Stopped;
            return fail(failure, Stage::Fetching);
        }
        if (fetched == Fetched::Nothing) {
            if (!countBlock(block, {}, failure))
                return fail(failure, Stage::Ceiling);
            continue;
        }
        if (fetched == Fetched::EndOfList || block.records.isEmpty()) {
            if (m_report.blocks == 0 && m_options.savesEmptyList) {
                const SinkResult nothing = m_sink.save({});
                if (!nothing.saved)
                    return fail(nothing.failure, Stage::Saving);
                markEndDue();
            }
            m_listedWhole = true;
            return clearAfterLastBlock();
        }
        m_report.served += block.records.size();
        m_session.reporter.downloadAdvanced(m_report.served, m_source.claimedCount());
        if (const std::optional<Ending> ended = takeBlock(block))
            return *ended;
    }
}

std::optional<Ending> Driver::takeBlock(FetchedBlock& block) {
    const bool clearsNow = m_options.clears && !m_source.clearsAfterLastBlock();
    SinkResult result =
        clearsNow
            ? m_sink.take(block.records,
                          [this](const QList<SinkRecord>& saved) { return m_source.clear(saved); })
            : m_sink.save(block.records);
    // Refused as nothing but what this download's acknowledged clears took: the device keeps
    // what it was told it may remove.
    const bool kept = clearsNow && result.refused && result.servedAgain > 0;
    if (kept)
        result.failure = KeptWhatItCleared;
    m_keptSeen = m_keptSeen || kept;
    ++m_report.blocks;
    count(result);
    if (result.saved) {
        markEndDue();
        // Only the block in hand can be saved and not cleared by a device cleared block by
        // block: the download ends at the first such block.
        m_savedUncleared = !clearsNow || !result.cleared;
    }
    m_source.blockDone(m_report.blocks, block, result);
    if (!result.saved) {
        fail(result.failure, kept ? Stage::Clearing : Stage::Saving);
        // What was saved before this block is cleared all the same.
        clearAfterLastBlock();
        return Ending::Failed;
    }
    m_listedWhole = m_listedWhole || block.last;
    if (clearsNow && !result.cleared)
        return notCleared(result.failure);
    if (block.last)
        return clearAfterLastBlock();
    // What the block brought is known once the sink has sorted it. A download past a ceiling
    // here does not clear after its last block.
    QString failure;
    if (!countBlock(block, result, failure))
        return fail(failure, Stage::Ceiling);
    return std::nullopt;
}

bool Driver::countBlock(const FetchedBlock& block, const SinkResult& sorted, QString& failure) {
    const qsizetype met = sorted.firstMet;
    // Records held back as the device's own are saved at its end of list: the answers brought
    // them, though they count neither way until then.
    const qsizetype brought = met + block.heldEqual;
    m_answeredBlocks += block.answers;
    m_metRecords += met;
    m_linesRead += block.records.size() + block.heldEqual + block.heldGoingOn + block.heldBack;
    // What a source held back beyond them may yet prove to be records of their own: an answer
    // that held any back counts once, as an answer of nothing does, not record by record. One of
    // copies going on in a row costs nothing while they may be the device's own.
    const qint64 idleAnswers = brought == 0 && block.heldGoingOn == 0
                                   ? block.answers
                                   : std::min<qint64>(block.answers, block.heldBack);
    m_usable += sorted.written;
    m_unusable += sorted.servedAgain + sorted.rejected + idleAnswers;
    const bool fruitless =
        bringsLittle(brought, sorted.servedAgain + block.heldBack + block.heldGoingOn);
    m_fruitlessInARow = fruitless ? m_fruitlessInARow + block.answers : 0;
    m_broughtInFruitlessRow = fruitless ? m_broughtInFruitlessRow + brought : 0;
    const qsizetype copies =
        sorted.servedAgain + block.heldEqual + block.heldGoingOn + block.heldBack;
    // The words call new only what no earlier download saved: what one did is a repeat to them.
    const qsizetype fresh = met - sorted.repeated - sorted.repeatedAside;
    m_noneNewInARow = fresh == 0 ? m_noneNewInARow + block.answers : block.answersWithoutNewAtEnd;
    m_littleNewInARow = bringsLittle(fresh, copies + met - fresh)
                            ? m_littleNewInARow + block.answers
                            : block.answersBringingLittleAtEnd;
    bool passableByTheNext = false;
    failure = endRuleReason(passableByTheNext);
    if (failure.isEmpty())
        return true;
    failure = ruleEnded(failure, passableByTheNext);
    return false;
}

QString Driver::ruleEnded(const QString& failure, bool passableByTheNext) {
    m_ruleEnded = true;
    m_endsHereAgain = !passableByTheNext;
    if (!m_source.clearsAfterLastBlock())
        return failure;
    QString words = failure + u"; the download read %1 clocking lines"_s.arg(m_linesRead);
    if (const QString note = m_source.endNote(); !note.isEmpty())
        words += u"; "_s + note;
    return words;
}

Ending Driver::keptServing(const QString& failure) {
    return fail(ruleEnded(failure, false), Stage::Ceiling);
}

QString Driver::endRuleReason(bool& passableByTheNext) const {
    // A device that lets go of nothing before its end of list reads as far as an earlier
    // download the rule ended let it.
    if (m_linesRead < m_mayRead)
        return {};
    if (m_fruitlessInARow >= MaxFruitlessBlocksInARow && m_broughtInFruitlessRow == 0)
        return u"the device kept answering without new clockings: %1 blocks in a row brought "
               u"none"_s.arg(m_noneNewInARow);
    if (m_fruitlessInARow >= MaxFruitlessBlocksInARow)
        return u"the device kept answering with what it served before: %1 blocks in a row "
               u"brought fewer new clockings than they repeated"_s.arg(m_littleNewInARow);
    if (m_unusable > FreeUnusablePerDownload + m_usable / UsablePerUnusable) {
        // Without what it kept aside, the next download's allowance may take it past here.
        passableByTheNext = m_unusable - m_report.rejected <= FreeUnusablePerDownload;
        return u"the device kept serving what the download cannot save: %1 repeats, records "
               u"kept aside or answers with nothing new, against %2 saved"_s.arg(m_unusable)
                   .arg(exporting::clockingCountText(m_usable));
    }
    if (m_answeredBlocks > FreeBlocksPerDownload + BlocksPerNewRecord * m_metRecords)
        return u"the device kept answering without ending its list: %1 blocks brought %2 "
               u"new to the download"_s.arg(m_answeredBlocks)
                   .arg(exporting::clockingCountText(m_metRecords));
    return {};
}

void Driver::noteRuleEnded() {
    if (!m_ruleEnded || !m_source.clearsAfterLastBlock() || !m_options.clears)
        return;
    ClearHistory::RuleEndedReads reads = m_reads;
    const qint64 noted = readFurtherFrom(reads.latest);
    // This download begins a row of downloads so ended, or goes on with the one before; readers'
    // pace counts from the same time either way.
    if (noted == 0 || reads.latest == 0)
        reads.first = noted;
    reads.latest = noted;
    if (!m_sink.noteRuleEnded(reads).isEmpty())
        return;
    m_report.nextDownloadReads = readsBeforeTheRule(reads, m_now);
    if (noted > 0 && m_report.nextDownloadReads <
                         std::min(FurtherEachDownload * noted, ClockingSink::MaxRecords))
        m_report.readerPaceSince = QDateTime::fromSecsSinceEpoch(reads.firstAt, QTimeZone::utc());
}

// A download that met copies as readers make them has the next read on from how far it read,
// or from the note before where its deadline ended it short of that; one that met no copies at
// all (ended early by its deadline, say) keeps the note before; one that saw the device go round
// what it served gives no cause to read further.
qint64 Driver::readFurtherFrom(qint64 notedBefore) const {
    switch (m_source.copiesSeen()) {
    case CopiesSeen::Close:
        return std::max(m_linesRead, notedBefore);
    case CopiesSeen::None:
        return notedBefore;
    case CopiesSeen::GoingRound:
        break;
    }
    return 0;
}

void Driver::askWhetherEmptied() {
    const bool countedMore = m_report.claimed > m_report.served;
    if (!m_options.clears || !m_report.complete() || m_report.served == 0 ||
        !(countedMore || m_keptSeen))
        return;
    m_report.heldAfterClear = m_source.heldAfterClear();
    if (m_report.heldAfterClear != 0)
        return;
    const QString emptied = emptiedAfterAllText(m_report, m_keptSeen);
    m_session.reporter.resultLine(emptied);
    m_session.reporter.auditLine(emptied);
    m_keptSeen = false;
}

void Driver::markEndDue() {
    if (m_source.clearsAfterLastBlock())
        m_endDue = true;
}

// The request of a device that lets go of a whole download at once, when anything was saved.
Ending Driver::clearAfterLastBlock() {
    if (!std::exchange(m_endDue, false))
        return Ending::Complete;
    const ClearAnswer answer = m_source.clear({});
    if (!answer.cleared)
        return notCleared(answer.failure);
    m_savedUncleared = false;
    return Ending::Complete;
}

// A clear of saved records that did not come through. One that STOP kept from going or broke
// off is no failure of the device's: the download ends as stopped, its clear not confirmed, and
// the pending record, written with the save, has the next download meet what the device may
// still hold.
Ending Driver::notCleared(const QString& failure) {
    if (!m_session.stopped())
        return fail(failure, Stage::Clearing);
    m_report.clearUnconfirmed = m_options.clears;
    return Ending::Stopped;
}

void Driver::count(const SinkResult& result) {
    m_report.saved += result.written;
    m_report.rejected += result.rejected;
    model::addRefusals(m_report.refusedBy, result.refusedBy);
    model::addAlternates(m_report.inAlternates, result.inAlternates);
    m_report.repeated += result.repeated;
    m_report.repeatedAside += result.repeatedAside;
    m_report.changed += result.changed;
    if (m_report.archived && !result.archived) {
        m_report.archived = false;
        m_report.archiveFailure = result.archiveFailure;
    }
    // A device cleared once after the last block shows what it kept only to a later download;
    // one cleared block by block shows it in the download (a block served again, or its source
    // reading past it), where a record left out of an earlier listing is not taken for one kept.
    m_report.clearKept =
        m_report.clearKept || (result.clearUndone && m_source.clearsAfterLastBlock());
}

// The first failure is the one the result tells.
Ending Driver::fail(const QString& failure, Stage stage) {
    if (!m_failed) {
        m_failed = true;
        m_report.failure = failure;
        m_report.failedAt = stage;
    }
    return Ending::Failed;
}

// The download saw every record the device holds: it reached the end of a listing its source
// calls complete, with every block saved (so with no fetch failed and no STOP between them),
// and served what the device said it holds. A list of nothing tells nothing: a clock just
// restarted, or busy, says once that it holds nothing and then serves its records again.
bool Driver::listedWhole() const {
    return m_listedWhole && m_report.served > 0 &&
           (m_report.claimed == 0 || m_report.claimed == m_report.served) &&
           m_source.listingComplete();
}

void Driver::logRepeated() const {
    if (m_report.repeated > 0)
        m_session.reporter.auditLine(
            u"%1 clocking record(s) left out as saved before"_s.arg(m_report.repeated));
    if (m_report.repeatedAside > 0)
        m_session.reporter.auditLine(
            u"%1 clocking record(s) left out as kept aside before"_s.arg(m_report.repeatedAside));
}

} // namespace

qint64 readsBeforeTheRule(const ClearHistory::RuleEndedReads& reads, qint64 now) {
    const qint64 sinceFirst = std::max<qint64>(0, now - reads.firstAt);
    const qint64 atReadersPace =
        FurtherEachDownload * reads.first + ReaderLinesASecond * sinceFirst;
    return std::min({FurtherEachDownload * reads.latest, atReadersPace, ClockingSink::MaxRecords});
}

DownloadReport runClockingDownload(ClockingStore& store, const command_run::RunSession& session,
                                   BlockSource& source, const DownloadOptions& options) {
    return Driver(store, session, source, options).run();
}

QString receivedBlockLine(qint32 number, const FetchedBlock& block, const SinkResult& result) {
    const qsizetype fresh =
        block.records.size() - result.repeated - result.repeatedAside - result.listedAgain;
    QString line = u" > Received Block %1 (%2 %3)"_s.arg(number).arg(fresh).arg(
        fresh == 1 ? u"transaction"_s : u"transactions"_s);
    if (!result.saved)
        return line + u" > "_s + result.failure;
    line += u" > Saved"_s + archiveNote(result);
    if (!result.cleared && !result.failure.isEmpty())
        line += u" > Failed to clear!"_s;
    return line;
}

} // namespace kl::device_common
