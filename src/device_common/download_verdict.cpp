/*
 * Turns a family's DownloadReport into the command's verdict and builds the words used by that
 * verdict and the clock's result lines. downloadVerdict gathers reasons in a fixed order from the
 * report. From those reasons and the count of the program's own failed files, it decides whether
 * the command was carried out, whether only its own files failed, and what fails the payroll.
 * LeftOnDevice tallies block by block the records the device keeps, and its takeOutOf removes them
 * from a finished verdict's kept-aside counts. sayLeftOnDevice reports them and sets the verdict's
 * left-on-device count.
 */
#include "device_common/download_verdict.h"

#include <algorithm>

#include <QStringList>

#include "base/clock_message.h"
#include "command_run/run_session.h"
#include "export/clocking_save.h"
#include "export/rejected_lines.h"

namespace kl::device_common {

using namespace Qt::StringLiterals;
using Ending = DownloadReport::Ending;

namespace {

// A device that served fewer records than it said it holds left some on the device, or
// counts what it never lists: either way the download did not bring what the device holds.
// One that served more took clockings made during the download, which its ceiling bounds.
bool claimNotServed(const DownloadReport& report) {
    // An unset heldAfterClear compares unequal to 0, so only a device that says it holds none when
    // asked again drops the claim. Example: claimed 10, served 8, heldAfterClear unset gives true;
    // with heldAfterClear 0 it gives false.
    return report.complete() && report.claimed > report.served && report.heldAfterClear != 0;
}

// Every clear the download sent was acknowledged and none undone.
bool clearedOfSaved(const DownloadReport& report) {
    return report.clears && report.complete() && !report.clearKept;
}

QString heldForNextStartText(const QString& notOnDisk) {
    return u"the clock is cleared of the downloaded clockings and the save journal holds every "
           u"one of them for the next start to complete: "_s +
           notOnDisk;
}

} // namespace

model::DownloadVerdict downloadVerdict(const DownloadReport& report) {
    model::DownloadVerdict verdict{.served = report.served, .claimed = report.claimed};
    // Counts exist only when the device's list was reached; served and claimed are always set.
    if (report.listReached)
        verdict.counts = model::ClockingCounts{.saved = report.saved,
                                               .keptAside = report.rejected,
                                               .savedBefore = report.repeated,
                                               .keptAsideBefore = report.repeatedAside,
                                               .refusedBy = report.refusedBy,
                                               .inAlternates = report.inAlternates};
    QStringList reasons;
    // A stopped download adds DownloadStopped and never its failure text; a Failed ending adds its
    // failure only when the text is not empty.
    if (report.ending == Ending::Stopped) {
        reasons << DownloadStopped;
        if (report.clearUnconfirmed)
            reasons << ClearNotConfirmed;
    }
    // A failure without words is one the family says itself (the clock not reached, say).
    else if (report.ending == Ending::Failed && !report.failure.isEmpty())
        reasons << report.failure;
    if (!report.archived)
        reasons << archiveCopyMissingText(report);
    if (claimNotServed(report))
        reasons << claimNotServedText(report.claimed, report.served);
    // A save refused for the journal an earlier save kept names the file that failed already.
    const bool notOnDiskSaid =
        !report.notOnDisk.isEmpty() && !report.failure.contains(report.notOnDisk);
    // Cleared of what the download saved, the clock holds none of it: the journal does, for
    // the next start, and the command did its work.
    const bool heldForNextStart =
        notOnDiskSaid && report.journalKeepsSaved && clearedOfSaved(report);
    if (heldForNextStart)
        reasons << heldForNextStartText(report.notOnDisk);
    else if (notOnDiskSaid)
        reasons << report.notOnDisk;
    // contains keeps this reason to one copy when the family's failure text is this same sentence.
    if (report.clearKept && !reasons.contains(KeptWhatItCleared))
        reasons << KeptWhatItCleared;
    // An unset or zero count adds nothing.
    if (report.heldAfterClear.value_or(0) > 0)
        reasons << stillHeldText(*report.heldAfterClear);
    if (const QString left = leftOnClockText(report); !left.isEmpty())
        reasons << left;
    reasons << report.setAsideJournals;
    // Carried out needs a complete download with no reason of any kind, set-aside journals
    // included.
    verdict.carriedOut = report.complete() && reasons.isEmpty();
    // The program's own files, which the device's part of the command does not touch.
    const qsizetype ownFiles =
        (report.archived ? 0 : 1) + report.setAsideJournals.size() + (heldForNextStart ? 1 : 0);
    verdict.doneButOwnFilesFailed = report.complete() && ownFiles > 0 && reasons.size() == ownFiles;
    verdict.reason = reasons.join(u"; "_s);
    // When stopped or failed at the source, the payroll fault keeps only the faults below. The
    // report's notOnDisk is among them even where its failure text already names it.
    if (report.ending != Ending::Stopped && !report.failedAtSource())
        verdict.payrollFault = verdict.reason;
    // A device that keeps what it acknowledged, a file not on the disk and an earlier save's
    // journal set aside fail the payroll whatever else broke the download off.
    else {
        QStringList faults;
        if (report.clearKept)
            faults << KeptWhatItCleared;
        if (!report.notOnDisk.isEmpty())
            faults << report.notOnDisk;
        faults << report.setAsideJournals;
        verdict.payrollFault = faults.join(u"; "_s);
    }
    return verdict;
}

QString leftOnClockText(const DownloadReport& report) {
    QStringList words;
    if (report.savedLeftOnDevice)
        words << (report.ruleEndsEveryDownload ? SavedStayOnClockUnreached : SavedStayOnClock);
    // Without the end rule, only the saved-stay words can appear.
    if (!report.ruleEndsEveryDownload)
        return words.join(u"; "_s);
    // Example: with no reader pace, a next download that reads 500 and this one reading 300 gives
    // readsFurtherText(500); a download that read 500 or more gives RuleEndsEveryDownload.
    if (report.readerPaceSince.isValid() && report.nextDownloadReads > 0)
        words << readsAtReadersPaceText(report.nextDownloadReads, report.readerPaceSince);
    else
        words << (report.nextDownloadReads > report.linesRead
                      ? readsFurtherText(report.nextDownloadReads)
                      : RuleEndsEveryDownload);
    return words.join(u"; "_s);
}

QString emptiedAfterAllText(const DownloadReport& report, bool listedAgain) {
    QString text = u"The device served %1 clockings"_s.arg(report.served);
    // Example: claimed 12, served 10 gives "The device said it holds 12 clockings and served 10;
    // asked once more, it says it holds none: its clear emptied it, taking the 2 more ...".
    if (report.claimed > report.served)
        text = u"The device said it holds %1 clockings and served %2"_s.arg(report.claimed)
                   .arg(report.served);
    if (listedAgain)
        text += u", and listed again some whose clear it acknowledged"_s;
    text += u"; asked once more, it says it holds none: its clear emptied it"_s;
    if (report.claimed > report.served)
        text += u", taking the %1 more it counted (copies under the names of clockings saved) "
                u"with them"_s.arg(report.claimed - report.served);
    return text;
}

QString stillHeldText(qint64 held) {
    return u"asked once more after its clear, the device says it still holds %1: they stay on "
           u"it for the next download"_s.arg(exporting::clockingCountText(held));
}

QString readsFurtherText(qint64 nextDownloadReads) {
    return u"the clock lets go of nothing before the end of its list, so its next download reads "
           u"%1 clocking lines before this rule may end it, further than this one, and a list "
           u"that ends is read whole in time: check the clock, which does not send "
           u"its list as a clock should"_s.arg(nextDownloadReads);
}

QString readsAtReadersPaceText(qint64 nextDownloadReads, const QDateTime& since) {
    return u"the clock lets go of nothing before the end of its list, so its next download reads "
           u"%1 clocking lines before this rule may end it, and %2 more for each second from "
           u"now: as far as readers could have added to its list since it was last emptied, or "
           u"first met, at %3 UTC, and a list that ends is read whole in time: check the clock, "
           u"which does not send its list as a clock should"_s.arg(nextDownloadReads)
               .arg(ReaderLinesASecond)
               .arg(since.toString(u"yyyy-MM-dd HH:mm:ss"_s));
}

QString archiveCopyMissingText(const DownloadReport& report) {
    QString text = clearedOfSaved(report)
                       ? u"the payroll files hold the downloaded clockings and the clock is "
                         u"cleared of them, but their archive copy failed"_s
                       : u"the payroll files hold the downloaded clockings, but their "
                         u"archive copy failed"_s;
    if (!report.archiveFailure.isEmpty())
        text += u": "_s + report.archiveFailure;
    return text;
}

QString claimNotServedText(qint64 claimed, qint64 served) {
    // The claim goes through clockingCountText; the served count stays a bare number.
    return u"the device said it holds %1 and served %2"_s.arg(exporting::clockingCountText(claimed))
        .arg(served);
}

QString keptAsideText(qsizetype count) {
    return exporting::clockingCountText(count) + u" kept out of the payroll file in "_s +
           exporting::RejectedTransactionsFile;
}

QString refusedByText(const model::DestinationRefusal& refusal) {
    return exporting::clockingCountText(refusal.lines) + u" kept out of "_s + refusal.destination +
           u" in "_s + exporting::RejectedTransactionsFile +
           u" (the other payroll files hold them)"_s;
}

QString leftOnDeviceText(qsizetype count, const QString& rejectFile) {
    return exporting::clockingCountText(count) +
           u" left on the clock or terminal: remove them there (%1 holds them)"_s.arg(rejectFile);
}

QStringList clockingCountLines(const model::ClockingCounts& counts) {
    QStringList lines;
    // The lines come in a fixed order. Each line except the saved one appears only when its count
    // is above zero.
    if (counts.savedBefore > 0)
        lines << exporting::clockingCountText(counts.savedBefore) + u" left out as saved before"_s;
    if (counts.keptAsideBefore > 0)
        lines << exporting::clockingCountText(counts.keptAsideBefore) +
                     u" left out as kept aside before in "_s + exporting::RejectedTransactionsFile;
    if (counts.keptAside > 0)
        lines << keptAsideText(counts.keptAside);
    for (const model::DestinationRefusal& refusal : counts.refusedBy)
        lines << refusedByText(refusal);
    lines << exporting::clockingCountText(counts.saved) + u" saved"_s;
    return lines;
}

QString LeftOnDevice::blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result,
                                const QString& words) {
    // The kept-aside counts add up over every block, for takeOutOf; the left-on-device count is
    // per block and only goes into the line.
    m_keptAside += result.leftKeptAside;
    m_asideBefore += result.leftAsideBefore;
    QString line = receivedBlockLine(number, block, result);
    const qsizetype left =
        std::count_if(block.records.begin(), block.records.end(),
                      [](const SinkRecord& record) { return record.leftOnDevice; });
    if (left > 0)
        line += u" > "_s + exporting::clockingCountText(left) + u' ' + words;
    return line;
}

void LeftOnDevice::takeOutOf(model::DownloadVerdict& verdict) const {
    // With no counts (list not reached), nothing is taken out.
    if (!verdict.counts)
        return;
    verdict.counts->keptAside -= m_keptAside;
    verdict.counts->keptAsideBefore -= m_asideBefore;
}

void sayLeftOnDevice(const command_run::RunSession& session,
                     std::optional<model::DownloadVerdict>& download, qsizetype count,
                     const QString& text) {
    // Zero says nothing and leaves the counts alone; otherwise leftOnDevice is set to `count`, not
    // added to.
    if (count == 0)
        return;
    // The records came in the device's list, so the download that met them has counts.
    if (download && download->counts)
        download->counts->leftOnDevice = count;
    session.reporter.resultLine(text);
    session.reporter.runLogLine(base::clockMessage(session.clock, text));
}

} // namespace kl::device_common
