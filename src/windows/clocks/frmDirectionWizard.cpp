/*
 * Shows and sends a face terminal's direction settings for one clock of the clock table. The
 * constructor builds an "Enabled" box plus one box per entry of DirectionBoxes and leaves Send
 * disabled. psubFormInit records the clock index and ticks the boxes from that clock's stored
 * record. Any click on a box enables Send. Send copies the ticks into a fresh ClockRecord and
 * hands it, with the command runner and window title, to blnSendDirectionSettings.
 */
#include "windows/clocks/frmDirectionWizard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "clock_service/direction_mode.h"
#include "model/clock_record.h"
#include "state/app_context.h"
#include "windows/clocks/dialog_strip.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;

namespace {

// Each direction box with the clock's key flag it sets. The captions are the status names
// the terminal shows, so each box sets the flag of the same name.
struct DirectionBox {
    QString caption;
    // A pointer to member, so one loop can read a box's flag from the stored clock and write it
    // into the record that is sent.
    bool model::ClockRecord::*flag;
};

// The array's order is the order of m_chbClockDirection and of the object names chbClockDirection0
// to chbClockDirection4.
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
    // The box was made with the dialog as parent before the frame existed; here it moves under the
    // frame that lays it out.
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
    // Keeps the dialog at its layout's size hint, in step with the fixed-size window hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_chbEnabled, &QCheckBox::clicked, this, &frmDirectionWizard::boxClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmdSend, &QPushButton::clicked, this, &frmDirectionWizard::cmdSend_Click);
    // setChecked in subLoadSettings emits no clicked signal, so loading alone never enables Send.
    m_cmdSend->setEnabled(false);
}

void frmDirectionWizard::psubFormInit(qint32 clockIndex) {
    m_clockIndex = clockIndex;
    subLoadSettings();
}

// The boxes show the clock's stored direction settings, which are those the terminal last
// took from this program: a Send the terminal did not take stores nothing.
void frmDirectionWizard::subLoadSettings() {
    const model::ClockRecord* clock = model::findClock(m_app.ClockTable, m_clockIndex);
    // When findClock gives no record, every box is left unticked.
    m_chbEnabled->setChecked(clock && clock->DirectionModeComplex);
    for (size_t index = 0; index < DirectionBoxes.size(); ++index)
        m_chbClockDirection[index]->setChecked(clock && (*clock).*DirectionBoxes[index].flag);
}

// Any click enables Send, even one that puts a box back as it was loaded.
void frmDirectionWizard::boxClicked() {
    m_cmdSend->setEnabled(true);
}

void frmDirectionWizard::cmdSend_Click() {
    // Only the direction fields are set from the boxes; the rest keep ClockRecord's defaults.
    model::ClockRecord directions;
    directions.DirectionModeComplex = m_chbEnabled->isChecked();
    for (size_t index = 0; index < DirectionBoxes.size(); ++index)
        directions.*DirectionBoxes[index].flag = m_chbClockDirection[index]->isChecked();
    // The clock index is narrowed to qint16 for the send.
    clock_service::blnSendDirectionSettings(m_app, m_runCommand, qint16(m_clockIndex), directions,
                                            windowTitle());
}

} // namespace kl::windows::clocks
