#pragma once

#include "legacy/link/link_services.h"
#include "scheduler/repeat_sequences.h"

namespace kl::test {

// A run log that keeps nothing, for tests that do not look at it.
class NoRunLog final : public legacy::link::RunFileLines {
public:
    void subWriteRunLogLine(const QString&) override {}
    void subWriteResultCsvLine(const QString&, const QString&, const QString&, const QString&,
                               const QString&, const QString&) override {}
};

// Repeat sequences that run nothing, for tests of the schedule's other duties.
class NoSequences final : public scheduler::RepeatSequences {
public:
    void subRunContinuousSequence() override {}
    void subRunPeriodicSequence() override {}
    void subRunDailySequence() override {}
};

} // namespace kl::test
