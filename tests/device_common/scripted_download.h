#pragma once

// What the tests of the download driver share: the clearing kinds of a scripted source and the
// one call of the driver.
#include <QFile>

#include "device_common/clocking_download.h"
#include "device_common/pending_record.h"
#include "model/clock_record.h"
#include "support/test_run_session.h"

namespace kl::device_common {

constexpr qsizetype RecordsPerBlock = 2;

enum class Clearing {
    // Each block is cleared once it is saved.
    EachBlock,
    // One clear after the last block (clearsAfterLastBlock).
    AfterLastBlock,
    // The download does not clear (DownloadOptions::clears false).
    None,
    // The download does not clear, and the device's transfer ends with a request after the
    // last block (clearsAfterLastBlock).
    EndRequest,
};

inline bool clearsSaved(Clearing clearing) {
    return clearing == Clearing::EachBlock || clearing == Clearing::AfterLastBlock;
}

inline bool requestsAfterLastBlock(Clearing clearing) {
    return clearing == Clearing::AfterLastBlock || clearing == Clearing::EndRequest;
}

// The one call of the driver in these tests: a download in `session` from `source`.
inline DownloadReport download(test::TestRunSession& session, BlockSource& source,
                               Clearing clearing) {
    return runClockingDownload(session.clockings(), *session, source,
                               {.clears = clearsSaved(clearing),
                                .archive = false,
                                .extraWrite = {},
                                .savesEmptyList = false});
}

// Makes the next download of `clock` a first one to the end rule: the clock's pending record
// forgets how far the downloads the rule ended read (their ":ruleended:" lines), so that the
// download reads no further for them, and keeps everything else.
inline void forgetHowFarRuleEndedDownloadsRead(const model::ClockRecord& clock) {
    QFile record(PendingRecord(clock).path());
    if (!record.open(QIODevice::ReadOnly))
        return;
    QByteArray kept;
    for (const QByteArray& line : record.readAll().split('\n')) {
        if (!line.isEmpty() && !line.contains(":ruleended:"))
            kept += line + '\n';
    }
    record.close();
    ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(record.write(kept), kept.size());
}

} // namespace kl::device_common
