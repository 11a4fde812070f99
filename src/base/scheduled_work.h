#pragma once

#include <optional>

namespace kl::model {
struct RunFlags;
}

namespace kl::base {

// Marks the repeat schedule's own work (a sequence with its follow-ups, an alarm mail a timer
// sends) for its lifetime: no person started it, so no box may wait for one while it runs; what
// a box would say goes where an unattended run says it. The mark holds the event-turn depth the
// work runs at, so that a box asked from an event one of its waits let run (a person's key) is
// still that person's and is shown.
class ScheduledWork {
public:
    explicit ScheduledWork(model::RunFlags& flags);
    ~ScheduledWork();
    ScheduledWork(const ScheduledWork&) = delete;
    ScheduledWork& operator=(const ScheduledWork&) = delete;

private:
    model::RunFlags& m_flags;
    std::optional<int> m_outer;
};

// True when a box asked now would wait for nobody: in a command-line run, and in the repeat
// schedule's own work.
bool nobodyWaitsForBoxes(const model::RunFlags& flags);

} // namespace kl::base
