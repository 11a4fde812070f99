#include "legacy/commands/legacy_clockings.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/clock_message.h"
#include "command_run/run_session.h"
#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/record_identity.h"
#include "export/clocking_save.h"
#include "legacy/commands/copy_runs.h"
#include "legacy/commands/download_handlers.h"
#include "legacy/commands/held_repeats.h"
#include "legacy/commands/line_places.h"
#include "legacy/link/command_catalogue.h"
#include "legacy/link/command_in_hand.h"
#include "legacy/link/legacy_exchange.h"
#include "legacy/link/transfer_bounds.h"
#include "model/clock_record.h"

namespace kl::legacy::commands {

namespace {

using namespace Qt::StringLiterals;
using device_common::ClearAnswer;
using device_common::Fetched;
using device_common::FetchedBlock;
using device_common::SinkRecord;
using device_common::SinkResult;
using legacy::link::ClockingBatch;

// A downloaded line's identity: the line as received and its place among the equal lines of
// this download, since a clock may send two equal clockings and its own writer writes both.
// The first is known by the line alone, as pending records of the earlier form know it; a
// line without a character to escape is its own identity, shared rather than copied. One with
// such a character (`escapes`) was known, before identities were escaped, by the line as it
// stands: its `former` identity then.
QString lineIdentity(const QString& line, quint32 place, bool escapes, QString& former) {
    if (place == 1) {
        if (!escapes)
            return line;
        former = line;
        return device_common::recordIdentity({line});
    }
    return device_common::recordIdentity({line, QString::number(place)});
}

// Appends the record of a whole line of the download, made in its place. A line that is no
// clocking, or holds a control character, goes to the reject file with its reason; the clock is
// still emptied behind it.
// The line's key, `marked` with its marks, is the identity's key too when the line is its own
// identity: the first of its equals, without a character to escape.
void appendRecord(QList<SinkRecord>& records, QString line, quint32 place,
                  const MarkedClockingLine& marked) {
    const ClockingLineMarks& marks = marked.marks;
    SinkRecord& record = records.emplaceBack();
    record.identity = lineIdentity(line, place, marks.escapes, record.formerIdentity);
    record.rejectReason = whyClockingLineKeptAside(line, marks);
    if (place == 1 && !marks.escapes)
        record.key = marked.key;
    record.line = std::move(line);
}

// A line of a batch as it came: its place among its equals, whether it stands in its first run
// (CopyRuns), the lines of the clock's own the download brought before that run began in the
// batch (copyStanding), its marks and its key.
struct PlacedLine {
    quint32 place = 0;
    bool firstRun = false;
    qint64 ownBeforeRun = 0;
    MarkedClockingLine marked;
};

// Where the first run still going on at the end of `places[0, count)` begins: a line the clock
// may yet follow with another, or may serve for ever. `count` when the last line stands in no
// first run.
qsizetype goingOnFrom(const std::vector<PlacedLine>& places, qsizetype count) {
    qsizetype from = count;
    if (count == 0 || !places[std::size_t(count - 1)].firstRun)
        return from;
    const device_common::IdentityKey& last = places[std::size_t(count - 1)].marked.key;
    while (from > 0 && places[std::size_t(from - 1)].marked.key == last)
        --from;
    return from;
}

// How the line `places[at]` stands, the lines from `goingOn` on being a run not yet ended.
CopyStanding standingOf(const std::vector<PlacedLine>& places, qsizetype at, qsizetype goingOn) {
    const PlacedLine& placed = places[std::size_t(at)];
    return copyStanding(placed.place, placed.firstRun, at < goingOn, placed.ownBeforeRun);
}

// The replies in a row at a batch's end that hold true to something, as they come.
class ReplyRow {
public:
    void follow(bool holds) {
        m_before = m_row;
        m_row = holds ? m_row + 1 : 0;
    }
    // The row at the batch's end, or before its latest reply, split off the batch.
    qint32 atEnd(bool withoutLatest) const { return withoutLatest ? m_before : m_row; }

private:
    qint32 m_row = 0;
    qint32 m_before = 0;
};

// The lines of a reply with their places, as they came.
struct PlacedReply {
    QStringList lines;
    std::vector<PlacedLine> places;
};

// Where the download says what came of it: the clock's progress lines.
struct DownloadLines {
    const command_run::RunSession& session;
    const QString& clockLabel;

    void show(const QString& text) const {
        session.reporter.progress(base::clockMessage(clockLabel, text));
    }
};

// The legacy clock's side of the download: the batches of lines the exchange hands over, the
// last at the clock's EOT, then the lines the clock repeated (HeldRepeats), and the end
// transaction after every batch is saved.
class LegacyClockingSource final : public device_common::BlockSource {
public:
    LegacyClockingSource(const DownloadLines& lines, legacy::link::LegacyExchange& exchange,
                         bool clears)
        : m_lines(lines), m_exchange(exchange), m_clears(clears) {}

    // The lines the clock sent first as they come; the lines that repeat one sent before in
    // this download only once its EOT came, after them. A batch of nothing but repeats, or of
    // no line at all, is Nothing until the EOT.
    Fetched fetch(FetchedBlock& block, qsizetype, QString& failure) override {
        if (!m_ended && !fetchFromClock(block, failure))
            return m_keptSending ? Fetched::KeptServing : Fetched::Failed;
        if (m_ended && !takeHeld(block, failure))
            return Fetched::Failed;
        block.last = m_ended && m_held.isEmpty();
        if (!block.records.isEmpty())
            return Fetched::Block;
        return m_ended ? Fetched::EndOfList : Fetched::Nothing;
    }
    bool clearsAfterLastBlock() const override { return true; }
    // The clock sends everything it holds before its EOT.
    bool listingComplete() const override { return true; }
    // A run of one line longer than a clock's equal lines (what waits behind it), and copies
    // going round.
    QString endNote() const override {
        QStringList notes;
        if (m_runs.longestRun() > EqualLinesAClockHolds)
            notes << u"one clocking line came %1 times in a row (a card left on a reader?), and "
                     u"%2 other lines followed it as far as the download read"_s
                         .arg(m_runs.longestRun())
                         .arg(m_runs.linesAfterLongestRun());
        if (m_runs.copiesGoingRound() > 0)
            notes << u"%1 clocking lines came again more often than a clock holds one, more than "
                     u"%2 lines behind the last of their equals (the clock going round its "
                     u"list?)"_s.arg(m_runs.copiesGoingRound())
                         .arg(CloseLinesApart);
        return notes.join(u"; "_s);
    }
    device_common::CopiesSeen copiesSeen() const override { return m_runs.copiesSeen(); }
    // The transfer ended as the clock kept sending past its bounds: the exchange said so.
    bool keptSending() const { return m_keptSending; }
    void blockDone(qint32, const FetchedBlock&, const SinkResult& result) override {
        m_saved.written += result.written;
        m_saved.rejected += result.rejected;
        m_saved.archived = m_saved.archived && result.archived;
        m_everyBatchSaved = m_everyBatchSaved && result.saved;
    }
    // The end transaction lets the clock forget everything it sent, so this is the one place
    // that lets it go: only after the clock's EOT and with every batch saved, never after a
    // batch whose save failed nor after STOP between batches. A download without clear follows
    // the same rule: its end transaction only ends the transfer, and its clock keeps its
    // clockings either way. The save is told once the clock answered, so that the memory is
    // said cleared only when the clock acknowledged it.
    ClearAnswer clear(const QList<SinkRecord>&) override {
        if (!m_ended || !m_everyBatchSaved)
            return {false, u"Not every clocking the clock sent is saved"_s};
        const bool acknowledged = m_exchange.sendEndTransaction();
        tellSave(acknowledged);
        if (acknowledged)
            return {true, {}};
        // The exchange's own failure (no answer, a closed connection, a damaged reply) is the
        // why; a clock that answered otherwise refused the end transaction.
        QString why = m_exchange.outcome().reason;
        if (why.isEmpty())
            why = u"End Transaction Not Acknowledged"_s;
        if (m_clears)
            return {false, u"the clock did not confirm the clear ("_s + why + u")"_s};
        return {false, why};
    }

private:
    // The next batch of lines the clock sends, or its last at its EOT, without the repeats. The
    // places of its lines are counted as each reply comes, so that a reply that brings little
    // (fewer lines new to the download or standing as the clock's own, copyStanding, than copies
    // that do not) ends its batch: a clock that keeps repeating itself is told by the driver's
    // count of answers that brought little, not after a batch of thousands of its replies. Such
    // a reply after others is handed over by the next fetch, on its own, so that the driver
    // counts it as what it is.
    bool fetchFromClock(FetchedBlock& block, QString& failure) {
        if (m_littleReply) {
            PlacedReply reply = std::move(*m_littleReply);
            m_littleReply.reset();
            return identify(std::move(reply.lines), reply.places, block, failure);
        }
        std::vector<PlacedLine> places;
        // A batch ends with the reply that brought its last lines, a few more than a batch.
        places.reserve(2 * legacy::link::DownloadBatchLines);
        // The lines of the clock's own the download brought before the run under way began in
        // this batch (none for a run begun before it), and where the batch's last run of one line
        // begins.
        qint64 ownBeforeRun = 0;
        qsizetype lastRunFrom = 0;
        // The replies at the batch's end that brought no line new to the download, or fewer
        // than copies, before the latest reply and with it.
        ReplyRow withoutNew;
        ReplyRow bringingLittle;
        ClockingBatch batch = m_exchange.nextBatch([&](const QStringList& lines) {
            // A reply's lines are all marked before any is placed, so that the places' table
            // is read for all of them at once rather than waited on line by line.
            const std::size_t first = places.size();
            for (const QString& line : lines) {
                places.push_back({.marked = markClockingLine(line)});
                m_places.prefetch(places.back().marked.key);
            }
            qsizetype fresh = 0;
            for (std::size_t at = first; at < places.size(); ++at) {
                PlacedLine& placed = places[at];
                quint32 since = 0;
                placed.place =
                    m_places.placeOf(placed.marked.key, quint32(m_runs.lines() + 1), since);
                m_runs.countCopy(placed.place, since);
                placed.firstRun = m_runs.inFirstRun(placed.marked.key, placed.place);
                fresh += placed.place == 1;
                if (placed.place == 1)
                    ownBeforeRun = m_ownLines;
                placed.ownBeforeRun = ownBeforeRun;
                m_ownLines += placed.place <= EqualLinesAClockHolds;
                if (at > 0 && !(places[at - 1].marked.key == placed.marked.key))
                    lastRunFrom = qsizetype(at);
            }
            const qsizetype goingOn =
                !places.empty() && places.back().firstRun ? lastRunFrom : qsizetype(places.size());
            qsizetype owned = 0;
            for (std::size_t at = first; at < places.size(); ++at)
                owned += places[at].place == 1 ||
                         standingOf(places, qsizetype(at), goingOn) == CopyStanding::Own;
            withoutNew.follow(fresh == 0);
            bringingLittle.follow(device_common::bringsLittle(fresh, lines.size() - fresh));
            // A batch takes many of the clock's blocks: the progress follows each block.
            m_freshLines += fresh;
            m_lines.session.reporter.downloadAdvanced(m_freshLines, 0);
            return !device_common::bringsLittle(owned, lines.size() - owned);
        });
        if (batch.brokenOff()) {
            failure = batch.failure;
            // What the transfer read is read, though no block carries it.
            m_keptSending = batch.kind == ClockingBatch::Kind::Failed &&
                            failure.startsWith(KeptSendingWithoutEnding);
            if (m_keptSending)
                block.heldBack = qsizetype(places.size());
            return false;
        }
        m_ended = batch.kind == ClockingBatch::Kind::End;
        block.answers = batch.replies;
        const bool splitOff = !m_ended && batch.littleFrom > 0 && batch.replies > 1;
        if (splitOff) {
            m_littleReply = PlacedReply{batch.lines.sliced(batch.littleFrom),
                                        {places.begin() + batch.littleFrom, places.end()}};
            batch.lines.resize(batch.littleFrom);
            --block.answers;
        }
        // A reply that ended its batch without a whole line is none the callback followed.
        const bool lastFollowed = !splitOff || !m_littleReply->lines.isEmpty();
        block.answersWithoutNewAtEnd = withoutNew.atEnd(splitOff && lastFollowed);
        block.answersBringingLittleAtEnd = bringingLittle.atEnd(splitOff && lastFollowed);
        return identify(std::move(batch.lines), places, block, failure);
    }

    // The block's records of the lines new to the download; the others are held until the
    // clock's EOT, counted as they stand (copyStanding) as the clock's own, as copies in a first
    // run still going on at the block's end, or as lines sent beyond them. No run goes on once
    // the EOT came.
    bool identify(QStringList lines, const std::vector<PlacedLine>& places, FetchedBlock& block,
                  QString& failure) {
        block.records.reserve(block.records.size() + lines.size());
        const qsizetype goingOn = m_ended ? lines.size() : goingOnFrom(places, lines.size());
        for (qsizetype at = 0; at < lines.size(); ++at) {
            QString& line = lines[at];
            const quint32 place = places[std::size_t(at)].place;
            if (place == 1) {
                appendRecord(block.records, std::move(line), place, places[std::size_t(at)].marked);
                continue;
            }
            if (!m_held.hold({place, std::move(line)}, failure))
                return false;
            switch (standingOf(places, at, goingOn)) {
            case CopyStanding::Own:
                ++block.heldEqual;
                break;
            case CopyStanding::GoingOn:
                ++block.heldGoingOn;
                break;
            case CopyStanding::Beyond:
                ++block.heldBack;
                break;
            }
        }
        return true;
    }

    // Fills the block up to a batch with the held repeats.
    bool takeHeld(FetchedBlock& block, QString& failure) {
        QList<RepeatedLine> taken;
        if (!m_held.take(legacy::link::DownloadBatchLines - block.records.size(), taken, failure))
            return false;
        for (RepeatedLine& repeated : taken) {
            const MarkedClockingLine marked = markClockingLine(repeated.line);
            appendRecord(block.records, std::move(repeated.line), repeated.place, marked);
        }
        return true;
    }

    void tellSave(bool acknowledged) {
        QString text = m_clears && acknowledged ? u"  Received EOT: Clock Memory Cleared"_s
                                                : u"  Received EOT"_s;
        text += u"  "_s + exporting::clockingCountText(m_saved.written) + u" saved"_s;
        // The download's end says what failed, in the audit log and the clock's reason.
        if (!m_saved.archived)
            text += u"  Archive Copy Failed"_s;
        m_lines.show(text + exporting::rejectedClockingsNote(m_saved.rejected));
    }

    const DownloadLines& m_lines;
    legacy::link::LegacyExchange& m_exchange;
    bool m_clears;
    // The clock's EOT ended its transfer.
    bool m_ended = false;
    // The clock kept sending past the transfer's bounds, which ended it.
    bool m_keptSending = false;
    LinePlaces m_places;
    CopyRuns m_runs;
    HeldRepeats m_held;
    // A reply that brought little, split off the batch it ended, for the next fetch.
    std::optional<PlacedReply> m_littleReply;
    bool m_everyBatchSaved = true;
    // The lines new to the download received so far, the batch under way's too, and those and
    // the first of their equals.
    qint64 m_freshLines = 0;
    qint64 m_ownLines = 0;
    // What the saves of the batches made; an empty download saves nothing and fails nothing.
    SinkResult m_saved;
};

// The line of a download whose clockings were not saved: the clock keeps them, as no end
// transaction went.
QString unsavedText(const device_common::DownloadReport& report, bool clears) {
    if (report.failed(device_common::DownloadReport::Stage::Opening))
        return u"  Clockings not downloaded: "_s + report.failure;
    const QString fail = u"  Transmission Fail: Terminated Download"_s;
    return clears ? fail : u"  Received EOT"_s + fail;
}

} // namespace

model::CommandOutcome downloadLegacyClockings(device_common::ClockingStore& clockings,
                                              const command_run::RunSession& session,
                                              legacy::link::LegacyExchange& exchange,
                                              const LegacyRequest& request, bool clears) {
    const legacy::link::CatalogueRow& row = request.row;
    exchange.startDownload(request.command, row.Direction, row.WireCode, row.FollowOnCode,
                           request.siteText, request.clockText, session.deadline);
    const DownloadLines lines{session, request.command.clockLabel};
    LegacyClockingSource source(lines, exchange, clears);
    const device_common::DownloadReport report = device_common::runClockingDownload(
        clockings, session, source,
        {.clears = clears, .archive = true, .extraWrite = {}, .savesEmptyList = true});
    // Nothing reached the clock when the download ended before its first batch: the outcome
    // then says nothing of the command.
    model::CommandOutcome outcome = exchange.outcome();
    const model::DownloadVerdict verdict = device_common::downloadVerdict(report);
    outcome.download = verdict;
    if (report.failed(device_common::DownloadReport::Stage::Opening) ||
        report.failed(device_common::DownloadReport::Stage::Saving))
        lines.show(unsavedText(report, clears));
    else if (report.failed(device_common::DownloadReport::Stage::Ceiling) && !source.keptSending())
        lines.show(u"  "_s + report.failure + u": Terminated Download"_s);
    if (!verdict.carriedOut) {
        // What the clock refused in its own words goes before the download's, and where the
        // clockings it saved are after it; a clear the clock did not confirm says that in the
        // download's words, which hold the clock's.
        outcome.carriedOut = false;
        if (outcome.reason.isEmpty() ||
            report.ending != device_common::DownloadReport::Ending::Failed ||
            report.failed(device_common::DownloadReport::Stage::Clearing) ||
            report.failed(device_common::DownloadReport::Stage::Ceiling))
            outcome.reason = verdict.reason;
        else if (const QString left = device_common::leftOnClockText(report); !left.isEmpty())
            outcome.reason += u"; "_s + left;
    }
    return outcome;
}

} // namespace kl::legacy::commands
