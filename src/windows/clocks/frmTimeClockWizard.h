#pragma once

#include <QDialog>

#include "model/clock_record.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl::state {
struct AppContext;
}

namespace kl::windows::clocks {

// The "Add Time Clock" dialog: a name, a model and, for every model but the cloud one, a
// static IP address. Next makes a complete new clock of them (the other fields take the
// usual defaults); the opener reads it after the modal dialog has closed.
class frmTimeClockWizard final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTimeClockWizard)

public:
    // Lists the models; the cloud model only while the clock table holds no cloud clock.
    explicit frmTimeClockWizard(state::AppContext& app, QWidget* owner = nullptr);

    // Clears the result before the dialog is shown.
    void psubFormInit();

    // True once Next has made a new clock.
    bool pblnSelMade() const { return m_selMade; }
    // The new clock; meaningful only while pblnSelMade() is true.
    const model::ClockRecord& newClock() const { return m_newClock; }

private:
    void cmbModel_Click();
    void cmdSetupNext_Click();

    state::AppContext& m_app;
    bool m_selMade = false;
    model::ClockRecord m_newClock;

    QLineEdit* m_txtName;
    QComboBox* m_cmbModel;
    QLabel* m_lblIPAddress;
    QLineEdit* m_txtIPadd;
    QPushButton* m_cmdSetupNext;
};

} // namespace kl::windows::clocks
