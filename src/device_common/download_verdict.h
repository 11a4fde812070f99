#pragma once

#include <QString>

#include "device_common/clocking_download.h"

namespace kl::device_common {

// What a clocking download came to for the command that ran it: one verdict and one set of
// words for each event, whatever the family. A family adds only what its own device said.
struct DownloadVerdict {
    // Every clocking the device served is saved (and cleared, where the download clears), the
    // archive holds them, and the device served what it claimed to hold.
    bool carriedOut = false;
    // Why not, when it was not: the events that kept it from being carried out, joined; empty
    // for a failure the family says in its own words.
    QString reason;
    // New clockings the export took (rejected ones included), and of them those kept aside in
    // the reject file.
    qsizetype saved = 0;
    qsizetype rejected = 0;
};

// A download STOP ended, in every family.
inline const QString DownloadStopped = QStringLiteral("Stopped");
// A download whose export holds the clockings but whose dated archive copy failed.
inline const QString ArchiveCopyFailed =
    QStringLiteral("the archive copy of the downloaded clockings failed; the export files hold "
                   "them");

DownloadVerdict downloadVerdict(const DownloadReport& report);

// "the device said it holds <claimed> clockings and served <served>": a device whose count
// and list disagree at the end of a complete download.
QString claimNotServedText(qint64 claimed, qint64 served);

// "<count> clocking(s) kept out of the payroll file in Rejected_Transactions.txt".
QString keptAsideText(qsizetype count);

} // namespace kl::device_common
