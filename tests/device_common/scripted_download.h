#pragma once

// What the tests of the download driver share: the clearing kinds of a scripted source and the
// one call of the driver.
#include "device_common/clocking_download.h"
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

} // namespace kl::device_common
