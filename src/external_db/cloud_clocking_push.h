#pragma once

#include <cstddef>

#include "external_db/clocking_readers.h"
#include "external_db/load_outcome.h"

namespace kl::external_db {

class CloudPushApi;
class WorkerLogs;

// Pushes the clockings of one work file to the cloud, one batch of at most MaxPushBatch
// clockings per call. After every batch the service confirmed, the work file is rewritten
// to hold only the clockings not pushed yet and the refused lines, so a run that stops
// part-way neither pushes a clocking twice nor loses one.
class CloudClockingPush {
public:
    CloudClockingPush(CloudPushApi& api, WorkerLogs& logs) : m_api(api), m_logs(logs) {}

    // A new work file: nothing of it is pushed yet.
    void begin() { m_pushed = 0; }
    // Pushes the next batch of `read`'s clockings: AllStored once every clocking is pushed,
    // BatchStored while some remain, Failed when the service did not confirm the batch,
    // which then stays first in line.
    LoadOutcome funcUpdateTempovantCloudClockings(const ClockingRead& read);

private:
    CloudPushApi& m_api;
    WorkerLogs& m_logs;
    std::size_t m_pushed = 0;
};

} // namespace kl::external_db
