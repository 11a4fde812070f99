#include "windows/clocks/frmDirectionWizard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "clock_service/service_buttons.h"
#include "model/clock_record.h"
#include "model/command_code.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "windows/clocks/dialog_strip.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;

namespace {

// Each direction box with the clock's key flag it sets. The captions are the status names
// the terminal shows, so each box sets the flag of the same name.
struct DirectionBox {
    QString caption;
    bool model::ClockRecord::*flag;
};

const std::array<DirectionBox, 5> DirectionBoxes{{
    {u"CLOCK IN"_s, &model::ClockRecord::ClockInKey},
    {u"CLOCK OUT"_s, &model::ClockRecord::ClockOutKey},
    {u"PAID BREAK"_s, &model::ClockRecord::PaidBreakKey},
    {u"UNPAID BREAK"_s, &model::ClockRecord::UnpaidBreakKey},
    {u"TRANSFER"_s, &model::ClockRecord::TransferKey},
}};

QCheckBox* box(const QString& caption, const QString& name, QWidget* parent) {
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    return check;
}

} // namespace

frmDirectionWizard::frmDirectionWizard(state::AppContext& app,
                                       settings_tools::ClockCommandRunner runCommand,
                                       QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_app(app),
      m_runCommand(std::move(runCommand)), m_cmdSend(new QPushButton(u"Send"_s, this)),
      m_chbEnabled(box(u"Enabled"_s, u"chbEnabled"_s, this)) {
    setObjectName(u"frmDirectionWizard"_s);
    setWindowTitle(u"Uface Clock Direction"_s);
    auto* cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cmdCloseSettings"_s);
    m_cmdSend->setObjectName(u"cmdSend"_s);
    QHBoxLayout* strip = dialogTopStrip(this, u"Direction settings"_s, cancel, m_cmdSend);

    auto* frame = new QGroupBox(u"Profile"_s, this);
    frame->setObjectName(u"frameClockProfile"_s);
    m_chbEnabled->setParent(frame);
    auto* directions = new QVBoxLayout;
    for (size_t index = 0; index < DirectionBoxes.size(); ++index) {
        m_chbClockDirection[index] = box(DirectionBoxes[index].caption,
                                         u"chbClockDirection"_s + QString::number(index), frame);
        directions->addWidget(m_chbClockDirection[index]);
        connect(m_chbClockDirection[index], &QCheckBox::clicked, this,
                &frmDirectionWizard::boxClicked);
    }
    auto* profile = new QHBoxLayout(frame);
    profile->addWidget(m_chbEnabled, 0, Qt::AlignTop);
    profile->addStretch();
    profile->addLayout(directions);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(frame);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_chbEnabled, &QCheckBox::clicked, this, &frmDirectionWizard::boxClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmdSend, &QPushButton::clicked, this, &frmDirectionWizard::cmdSend_Click);
    subLoadSettings();
}

void frmDirectionWizard::psubFormInit(qint32 clockIndex) {
    m_clockIndex = clockIndex;
}

// Every box starts clear: Send stores exactly the ticks the user makes.
void frmDirectionWizard::subLoadSettings() {
    m_chbEnabled->setChecked(false);
    for (QCheckBox* check : m_chbClockDirection)
        check->setChecked(false);
    m_cmdSend->setEnabled(false);
}

void frmDirectionWizard::boxClicked() {
    m_cmdSend->setEnabled(true);
}

void frmDirectionWizard::cmdSend_Click() {
    if (storeTicks())
        clock_service::blnRunServiceCommand(m_app, m_runCommand, qint16(m_clockIndex),
                                            model::Command::SetDirectionMode,
                                            clock_service::ServiceBoxTitle::Command);
}

// Sets the clock's direction settings from the ticks and saves them. When the file cannot be
// written the clock keeps its old settings and nothing is sent, so the terminal never holds
// settings that the next start would not know.
bool frmDirectionWizard::storeTicks() {
    model::ClockRecord* clock = model::findClock(m_app.ClockTable, m_clockIndex);
    if (!clock) {
        m_app.reporter.subMsgCritical(u"This time clock is no longer in the clock table."_s,
                                      windowTitle());
        return false;
    }
    const model::ClockRecord previous = *clock;
    clock->DirectionModeComplex = m_chbEnabled->isChecked();
    for (size_t index = 0; index < DirectionBoxes.size(); ++index)
        (*clock).*DirectionBoxes[index].flag = m_chbClockDirection[index]->isChecked();
    if (settings::blnWriteOutIniFile(m_app))
        return true;
    *clock = previous;
    m_app.reporter.subMsgCritical(
        u"The direction settings were not saved and not sent: KVDClock.ini could not be "
        u"written. The audit log tells why."_s,
        windowTitle());
    return false;
}

} // namespace kl::windows::clocks
