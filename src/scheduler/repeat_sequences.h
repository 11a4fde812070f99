#pragma once

namespace kl::scheduler {

// The three repeat sequences the repeat tick runs; each walks its command list over the
// clocks and returns when the run has ended.
class RepeatSequences {
public:
    virtual ~RepeatSequences() = default;

    virtual void subRunContinuousSequence() = 0;
    virtual void subRunPeriodicSequence() = 0;
    virtual void subRunDailySequence() = 0;
};

} // namespace kl::scheduler
