#pragma once

#include <QWidget>

namespace kl::windows {

// Holds a window disabled for its lifetime, as while a command it started waits for a clock:
// the events that the wait lets turn reach no control of the window, so no second save, run
// or close of it starts inside the first. The window is enabled again as it was.
class ControlsHeld {
public:
    explicit ControlsHeld(QWidget& window) : m_window(window), m_wasEnabled(window.isEnabled()) {
        m_window.setEnabled(false);
    }
    ~ControlsHeld() { m_window.setEnabled(m_wasEnabled); }
    Q_DISABLE_COPY_MOVE(ControlsHeld)

private:
    QWidget& m_window;
    const bool m_wasEnabled;
};

} // namespace kl::windows
