#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "device_common/clocking_download.h"
#include "model/download_verdict.h"

namespace kl::device_common {

// A download STOP ended, in every family.
inline const QString DownloadStopped = QStringLiteral("Stopped");
// Beside it, when STOP broke off the clear of saved clockings before the device confirmed it.
inline const QString ClearNotConfirmed =
    QStringLiteral("the clear of the clockings saved was not confirmed: the device may still "
                   "hold them, and the next download leaves them out as saved before");
// Beside the reason of a download that saved clockings which the clock had not let go of when
// it ended (DownloadReport::savedLeftOnDevice), in every family whose clear does not say it:
// where they are, and that the next download does not write them twice.
inline const QString SavedStayOnClock =
    QStringLiteral("the clockings saved stay on the clock and come again with the next download, "
                   "which leaves them out as saved before");

// In place of SavedStayOnClock where the end rule ended the download of a clock that lets go of
// nothing before the end of its list (DownloadReport::ruleEndsEveryDownload): no next download
// gets further, so none is promised.
inline const QString SavedStayOnClockUnreached =
    QStringLiteral("the clockings saved stay on the clock, and each download leaves them out as "
                   "saved before");
// Beside the end rule's reason for such a clock where no download reads further (one that does
// not clear, which keeps no pending record, or one that read as far as a download reads): what
// every download of it comes to, and what to do.
inline const QString RuleEndsEveryDownload =
    QStringLiteral("every download ends so while the clock serves so, and none reaches the end "
                   "of its list, as the clock lets go of nothing before it: check the clock, which "
                   "does not send its list as a clock should");

// In its place where the clock's next download reads further (DownloadReport::nextDownloadReads):
// "the clock lets go of nothing before the end of its list, so its next download reads <lines>
// lines before this rule may end it ...".
QString readsFurtherText(qint64 nextDownloadReads);
// In its place where readers' pace holds how far that is (DownloadReport::readerPaceSince):
// "... reads <lines> clocking lines before this rule may end it, and 2 more for each second from
// now ...".
QString readsAtReadersPaceText(qint64 nextDownloadReads, const QDateTime& since);

// A clearing download that served fewer records than the device said it holds, or saw it list
// again what it cleared (`listedAgain`), whose device says it holds nothing when asked once more:
// what it served, and that the clear emptied it, the records over what it served (copies of
// records it served, under their names) going with them.
QString emptiedAfterAllText(const DownloadReport& report, bool listedAgain);
// Such a download whose device says it still holds `held` records when asked once more.
QString stillHeldText(qint64 held);

// The words that follow the reason of the download `report` tells of, for what it left on the
// device and for an end the rule makes of every download: SavedStayOnClock or
// SavedStayOnClockUnreached, then readsFurtherText, readsAtReadersPaceText or
// RuleEndsEveryDownload, each where it holds; empty for none.
QString leftOnClockText(const DownloadReport& report);

// The command's verdict on the download `report` tells of, with every count: one verdict and
// one set of words for each event, whatever the family. A family adds only what its own device
// said.
model::DownloadVerdict downloadVerdict(const DownloadReport& report);

// A download whose payroll files hold the clockings but whose dated archive copy failed: that
// the payroll files hold them, whether the download cleared the device of them, and the archive
// file that lacks them with the system's reason, as `report` tells them.
QString archiveCopyMissingText(const DownloadReport& report);

// "the device said it holds <claimed> clockings and served <served>": a device whose count
// and list disagree at the end of a complete download.
QString claimNotServedText(qint64 claimed, qint64 served);

// "<count> clocking(s) kept out of the payroll file in Rejected_Transactions.txt".
QString keptAsideText(qsizetype count);

// "<count> clocking(s) kept out of <file> in Rejected_Transactions.txt (the other payroll files
// hold them)": lines one payroll file refused that another took.
QString refusedByText(const model::DestinationRefusal& refusal);

// "<count> clocking(s) left on the clock or terminal: remove them there (<file> holds them)":
// records a download left on the device that no clear can take, with `rejectFile`, the reject
// file as the reader should find it.
QString leftOnDeviceText(qsizetype count, const QString& rejectFile);

// A download's counts as the clock's result lines say them, and the window with them: what an
// earlier download saved to the payroll files ("<n> clocking(s) left out as saved before"),
// what it kept aside ("<n> clocking(s) left out as kept aside before in
// Rejected_Transactions.txt"), what this one kept out of every payroll file (keptAsideText),
// what one payroll file refused while another took it (refusedByText, a line for each file),
// each when there is any, and last what reached at least one payroll file ("<n> clocking(s)
// saved"), always.
QStringList clockingCountLines(const model::ClockingCounts& counts);

// The records of one download that no clear can take (SinkRecord::leftOnDevice), which the
// family says in words of its own: counted block by block, and taken out of the verdict's
// counts of records kept aside, so that none is said twice.
class LeftOnDevice {
public:
    // Counts what became of `block` and gives its progress line (receivedBlockLine), with
    // " > <n> clocking(s) <words>" when the block holds records left on the device.
    QString blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result,
                      const QString& words);
    void takeOutOf(model::DownloadVerdict& verdict) const;

private:
    qsizetype m_keptAside = 0;
    qsizetype m_asideBefore = 0;
};

// Says `count` records left on the session's clock, in `text`, where the person who reads the
// run's results looks: once among the clock's result lines and in the run's log; and counts
// them in the counts of `download`, whose list the records came in, so that the run ends as
// one that kept clockings out of the payroll file. Nothing for none.
void sayLeftOnDevice(const command_run::RunSession& session,
                     std::optional<model::DownloadVerdict>& download, qsizetype count,
                     const QString& text);

} // namespace kl::device_common
