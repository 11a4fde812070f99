/*
 * Collects a name, a model and, unless the model is reached through the cloud service, an IP
 * address for a new clock. Choosing a model shows or hides the address row and enables Next, and
 * typing a name enables it too. Next cleans the entries, writes the cleaned texts back and checks
 * them. Only when they pass does it build the clock from the template with the local time zone and
 * accept. The opener calls psubFormInit first and reads pblnSelMade and newClock after the dialog
 * closes.
 */
#include "windows/clocks/frmTimeClockWizard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "clocks/new_clock_template.h"
#include "model/device_family.h"
#include "state/app_context.h"
#include "windows/clocks/dialog_strip.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;

frmTimeClockWizard::frmTimeClockWizard(state::AppContext& app, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_app(app),
      m_txtName(new QLineEdit(this)), m_cmbModel(new QComboBox(this)),
      m_lblIPAddress(new QLabel(u"IP Address*"_s, this)), m_txtIPadd(new QLineEdit(this)),
      m_cmdSetupNext(new QPushButton(u"Next"_s, this)) {
    setObjectName(u"frmTimeClockWizard"_s);
    setWindowTitle(u"Add Time Clock"_s);
    auto* cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"cmdCancel"_s);
    cancel->setToolTip(u"Cancel"_s);
    m_cmdSetupNext->setObjectName(u"cmdSetupNext"_s);
    m_cmdSetupNext->setEnabled(false);
    QHBoxLayout* strip = dialogTopStrip(this, u"Add time clock"_s, cancel, m_cmdSetupNext);

    m_txtName->setObjectName(u"txtName"_s);
    m_txtName->setToolTip(
        u"\"A name you can easily identify the time clock (example: Lunch room) "_s);
    m_cmbModel->setObjectName(u"cmbModel"_s);
    m_cmbModel->setToolTip(u"Type of device you are adding"_s);
    const bool cloudOffered = !kl::clocks::cloudClockConfigured(app.ClockTable);
    for (const kl::clocks::Choice& model : kl::clocks::modelChoices()) {
        // With a cloud clock already configured, cloudOffered is false and only models not reached
        // through the cloud service are added.
        if (!model::deviceFamilyFacts(model::DeviceFamily(model.itemData))
                 .reachedThroughCloudService ||
            cloudOffered)
            m_cmbModel->addItem(model.text, model.itemData);
    }
    // Sorting by text after adding discards the order modelChoices gave; each item keeps its
    // family as item data.
    m_cmbModel->model()->sort(0);
    // No model starts chosen, so Next passes no family until the user picks one.
    m_cmbModel->setCurrentIndex(-1);
    m_lblIPAddress->setObjectName(u"lblIPAddress"_s);
    m_txtIPadd->setObjectName(u"txtIPadd"_s);

    auto* frame = new QGroupBox(u"New profile"_s, this);
    frame->setObjectName(u"frameClockProfile"_s);
    auto* form = new QFormLayout(frame);
    auto* info = new QLabel(u"Please enter information about this new device"_s, frame);
    info->setObjectName(u"lblInfo"_s);
    form->addRow(info);
    form->addRow(u"Name"_s, m_txtName);
    auto* lblModel = new QLabel(u"Model*"_s, frame);
    lblModel->setObjectName(u"lblModel"_s);
    lblModel->setToolTip(u"Model - Selects the type of time clock"_s);
    form->addRow(lblModel, m_cmbModel);
    form->addRow(m_lblIPAddress, m_txtIPadd);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(frame);
    layout->addWidget(new QLabel(u"*Required fields"_s, this));
    setMinimumWidth(360);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmdSetupNext, &QPushButton::clicked, this, &frmTimeClockWizard::cmdSetupNext_Click);
    // textEdited fires only for typing, not for the setText calls in cmdSetupNext.
    connect(m_txtName, &QLineEdit::textEdited, m_cmdSetupNext,
            [this] { m_cmdSetupNext->setEnabled(true); });
    // activated fires only on a user's choice, not on the setCurrentIndex above.
    connect(m_cmbModel, &QComboBox::activated, this, &frmTimeClockWizard::cmbModel_Click);
}

void frmTimeClockWizard::psubFormInit() {
    // Reset so that a dialog shown again does not report a clock made the time before.
    m_selMade = false;
}

// A cloud clock is reached through the cloud service, so it has no address.
void frmTimeClockWizard::cmbModel_Click() {
    const bool cloud =
        model::deviceFamilyFacts(model::DeviceFamily(m_cmbModel->currentData().toInt()))
            .reachedThroughCloudService;
    m_lblIPAddress->setVisible(!cloud);
    // Hiding leaves any typed address in the box, and cmdSetupNext still reads it.
    m_txtIPadd->setVisible(!cloud);
    m_cmdSetupNext->setEnabled(true);
}

// The boxes show their cleaned texts whether or not the entries pass.
void frmTimeClockWizard::cmdSetupNext_Click() {
    kl::clocks::NewClockEntries entries = kl::clocks::cleanedNewClockEntries(
        {m_txtName->text(), m_txtIPadd->text(),
         m_cmbModel->currentIndex() >= 0
             ? std::optional(model::DeviceFamily(m_cmbModel->currentData().toInt()))
             : std::nullopt});
    m_txtName->setText(entries.name);
    m_txtIPadd->setText(entries.ipAddress);
    kl::clocks::ProfileProblem problem;
    if (!kl::clocks::checkNewClockEntries(entries, problem)) {
        // problem.field is matched against object names such as txtName, cmbModel and txtIPadd;
        // with no match, focus stays where it is.
        if (auto* field = findChild<QWidget*>(problem.field))
            field->setFocus();
        m_app.reporter.subMsgCritical(problem.message, u"Validation Problem"_s);
        return;
    }
    m_newClock = kl::clocks::NewClockTemplate(entries, m_app.settings.LocalTimeZone);
    // Set before accept() so the flag is already true when the modal dialog returns to the opener.
    m_selMade = true;
    accept();
}

} // namespace kl::windows::clocks
