#pragma once

#include <QWidget>

#include "base/progress_window.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kl::state {
struct AppContext;
}

namespace kl::windows {

// The one shared progress window of the process: modeless, so the operation that opened it
// keeps running its own loop, updating the window and watching pblnCancelSelMade. The user
// cannot close it; Cancel only raises the flags and the caller decides.
class frmProgress final : public QWidget, public base::ProgressWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmProgress)

public:
    explicit frmProgress(state::AppContext& app);

    bool subFormStartProgress(const QString& caption, const QString& topic, const QString& info,
                              bool showBar, bool showCancel, const QString& sizeWord) override;
    void subFormProgressUpdate(const QString& caption, const QString& topic, const QString& info,
                               bool showBar, bool showCancel, qint32 maximum,
                               qint32 value) override;
    void subFormCloseProgress() override;
    bool pblnCancelSelMade() const override { return m_cancelSelMade; }

    // Info texts longer than this are cut to their last InfoKeptCharacters on an update.
    static constexpr qsizetype InfoCutAbove = 200;
    static constexpr qsizetype InfoKeptCharacters = 250;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void psubFormInit(const QString& caption, const QString& topic, const QString& info,
                      bool showBar, bool showCancel, const QString& sizeWord);
    void showTexts(const QString& caption, const QString& topic, const QString& info);
    void placeControls();
    void applySizeWord(const QString& sizeWord);
    void cmdCancel_Click();

    state::AppContext& m_app;
    QGroupBox* m_frameUpdater;
    QLabel* m_lblTopic;
    QProgressBar* m_barUpdater;
    QPlainTextEdit* m_txtProgressInfo;
    QPushButton* m_cmdCancel;
    // Where the frame's lowest row starts, and how much taller than laid out the frame is, once
    // the captions have the room their fonts need.
    int m_lowestRowTop = 0;
    int m_grownBy = 0;
    bool m_open = false;
    bool m_closing = false;
    bool m_cancelSelMade = false;
};

} // namespace kl::windows
