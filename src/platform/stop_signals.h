#pragma once

#include <chrono>

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace kl::platform {

// Turns SIGTERM, SIGINT and SIGHUP (kill, timeout, a shutdown, Ctrl+C, a closed terminal) into
// a request to stop, from its making until the process is gone (the catch outlives the object,
// so that the program's end is no end by the signal): the work in hand ends at its next safe
// point instead of wherever the signal finds it. The handler only notes the signal and writes to a
// pipe that the event loop watches once listen() was called, so every wait that lets events run
// (event_pump.h) hands it on within its turn. Signals of the same kind within a second of the
// first are the same request (`timeout` sends two); any other signal ends the program at once,
// as the signal alone would have. A signal ignored when the program started (nohup, a background
// job's Ctrl+C) stays ignored. One at a time per program.
class StopSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StopSignals)

public:
    // Catches the signals from now on. Made on the program's first line, before any library
    // is set up, so that no signal of a run ends it by the signal's own action: until listen()
    // a signal is only noted. The signals are let through if the program was started with them
    // blocked, as holdForNextProgram hands them on. A signal of the first one's kind within
    // sameRequestSpan of it is that request again.
    explicit StopSignals(std::chrono::nanoseconds sameRequestSpan = std::chrono::seconds(1));
    ~StopSignals() override;

    // Hands the signals to the event loop of the calling thread from now on, a signal that
    // came before included; the application must have been made.
    void listen();

    // Before this process becomes another program (exec): the signals are held blocked, and
    // one already noted waits, pending, for the catch of that program's first line.
    // resumeAfterFailedExec takes them back when the exec failed.
    void holdForNextProgram();
    void resumeAfterFailedExec();

    // The name of the first signal that came ("SIGTERM"), empty while none has; it may have
    // come before anyone listened to arrived().
    QString received() const;

signals:
    // The first signal came; emitted from the event loop of the thread that made the object.
    void arrived(const QString& signalName);

private:
    void takeNote();

    int m_wakeRead = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_told = false;
};

} // namespace kl::platform
