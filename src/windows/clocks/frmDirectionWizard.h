#pragma once

#include <array>

#include <QDialog>

#include "settings_tools/menu_keys.h"

class QCheckBox;
class QPushButton;

namespace kl::state {
struct AppContext;
}

namespace kl::windows::clocks {

// The "Uface Clock Direction" dialog: an "Enabled" box and the five attendance keys of a
// face terminal, ticked as the clock's stored direction settings. Send stores the ticks as
// those settings (in the clock table and KVDClock.ini) and runs command 52, which sends them
// to the terminal; when the terminal does not take them, the stored settings go back to what
// they were. So what the dialog shows on opening, the file and the terminal agree.
class frmDirectionWizard final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmDirectionWizard)

public:
    // `runCommand` runs one command on one clock of the clock table; when it is empty, Send
    // reports the command as failed.
    frmDirectionWizard(state::AppContext& app, settings_tools::ClockCommandRunner runCommand,
                       QWidget* owner = nullptr);

    // The clock to send to, its position in the clock table: the boxes show its settings.
    void psubFormInit(qint32 clockIndex);

private:
    void subLoadSettings();
    void boxClicked();
    void cmdSend_Click();

    state::AppContext& m_app;
    settings_tools::ClockCommandRunner m_runCommand;
    qint32 m_clockIndex = -1;

    QPushButton* m_cmdSend;
    QCheckBox* m_chbEnabled;
    // (0) CLOCK IN, (1) CLOCK OUT, (2) PAID BREAK, (3) UNPAID BREAK, (4) TRANSFER.
    std::array<QCheckBox*, 5> m_chbClockDirection{};
};

} // namespace kl::windows::clocks
