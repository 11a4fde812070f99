#pragma once

#include <QObject>

namespace kl::state {

// One piece of work at a time: a command run, a repeat sequence, a window's command or tool,
// the time-zone check or a database worker step. Every wait of such work lets events run, so a
// click or a timer tick can arrive in the middle of it; a start from there would run inside the
// work (a second download inside the first, a clear of STOP or of the busy flag the first one
// still relies on). So each start asks the gate first and holds it while it runs.
//
// The gate tells a start inside the work from the work's own next step by the depth of event
// turns (platform::eventTurnDepth): the work's own code calls on at the depth the gate was taken
// at, while a click or a tick that one of its waits let run comes one turn deeper or more.
class RunGate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunGate)

public:
    RunGate() = default;

    // True when work holds the gate and the caller runs from an event that one of its waits
    // let run: the start is refused and must change nothing (not STOP, not the busy flag).
    bool refusesStart() const;
    // Work is on the stack: what it reads must not be replaced, nor what it uses torn down,
    // until it has returned.
    bool held() const { return m_holds > 0; }

    // Holds the gate for its lifetime. Taken only where refusesStart() answered false; the
    // work's own steps may hold it again beneath.
    class Hold {
    public:
        explicit Hold(RunGate& gate);
        ~Hold();
        Q_DISABLE_COPY_MOVE(Hold)

    private:
        RunGate& m_gate;
    };

signals:
    // The first hold was taken: the controls that start work are to be disabled.
    void taken();
    // The last hold has ended: deferred requests (Settings, exit) may go ahead.
    void released();

private:
    int m_holds = 0;
    int m_heldAtDepth = 0;
};

} // namespace kl::state
