#pragma once

#include <QMainWindow>

namespace kl::app {
struct AppContext;
}

namespace kl::windows {

// The program's frame window, frmApp. The dashboard comes into it with the comms engine;
// until then it shows the message log so that progress lines have a place to go.
class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(app::AppContext& app);

    // Brings the window in front of the others, for a second copy that was started.
    void bringToFront();
};

} // namespace kl::windows
