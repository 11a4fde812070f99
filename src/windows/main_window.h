#pragma once

#include <QList>
#include <QMainWindow>

class QLabel;

namespace kl::app {
struct AppContext;
}

namespace kl::windows {

// The program's frame window, frmApp. Its header shows the status lamps and, as a column of
// labels, the names of the open windows. The dashboard comes into it with the comms engine;
// until then it shows the message log so that progress lines have a place to go.
class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(app::AppContext& app);

    // Brings the window in front of the others, for a second copy that was started.
    void bringToFront();

private:
    QWidget* buildHeader();
    void buildLamps(QWidget* header);
    void showFormName(qint32 labelIndex, const QString& name);
    void hideFormName(qint32 labelIndex);
    void showLamps();

    app::AppContext& m_app;
    QWidget* m_picTopNav = nullptr;
    // lblFormName: element 0 is the hidden template; element i names register entry i - 1.
    // FormLabelCount is its size less one: labels once made stay and are reused.
    QList<QLabel*> m_lblFormName;
    QLabel* m_imgServer = nullptr;
    QLabel* m_imgClock = nullptr;
    QLabel* m_imgCloud = nullptr;
    QLabel* m_imgClockSend = nullptr;
    QLabel* m_imgReceive = nullptr;
    QLabel* m_imgServerToCloud = nullptr;
    QLabel* m_imgCloudToServer = nullptr;
};

} // namespace kl::windows
