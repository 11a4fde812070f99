/*
 * Builds the factory tester group: a row of R7-series model buttons, a grid of tester buttons
 * around the asset model list, and a direction mode row. Every button only raises a signal for the
 * window to act on; the panel keeps just the two lists and their enabled buttons. fillModels
 * reloads the model table into the list before the list's change is connected. From then on, each
 * text change writes the model into the app's R7 model and enables "Test TCD" unless "-Not set-"
 * is shown. showButtonsFor hides the model, Velda, dealer and prox buttons and decides the Uface
 * defaults button by family.
 */
#include "windows/clocks/factory_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "clock_service/direction_mode.h"
#include "settings/reference_lists.h"
#include "state/app_context.h"
#include "windows/frmInvisible.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;

namespace {

// The placeholder shown in both lists; it is compared without regard to case, so a typed "-not
// set-" counts as it too.
const QString NotSet = u"-Not set-"_s;

QPushButton* button(const QString& caption, const QString& name, const QString& style,
                    QWidget* parent) {
    auto* created = new QPushButton(caption, parent);
    created->setObjectName(name);
    subDrawButton(created, style);
    return created;
}

struct ModelButton {
    QString caption;
    QString name;
    QString model;
};

// Each entry gives a button caption, its object name and the model text the button emits; the
// caption and the emitted text need not match.
const QList<ModelButton>& modelButtons() {
    static const QList<ModelButton> buttons{{u"Set R7-PROX"_s, u"cmdSetR7Prox"_s, u"R7-PROX"_s},
                                            {u"Set R7-MAG"_s, u"cmdSetR7Mag"_s, u"R7-MAG"_s},
                                            {u"Set Z7-UZI"_s, u"cmdSetR7Bio"_s, u"Z7-UZI"_s},
                                            {u"Set R7-KEYP"_s, u"cmdSetR7Keypad"_s, u"R7-KP"_s}};
    return buttons;
}

} // namespace

FactoryPanel::FactoryPanel(state::AppContext& app, QWidget* parent)
    : QGroupBox(u"Factory Tester"_s, parent), m_app(app) {
    setObjectName(u"frameTestingInfo"_s);
    auto* lblAction = new QLabel(u"Asset model:"_s, this);
    lblAction->setObjectName(u"lblAction"_s);
    lblAction->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cboModel = new QComboBox(this);
    m_cboModel->setObjectName(u"cboModel"_s);
    // Editable, so a model missing from the table can be typed and is taken as it stands.
    m_cboModel->setEditable(true);
    m_cboModel->setToolTip(u"See Application > External database to update list"_s);
    m_cmdTestTimeClock = button(u"Test TCD"_s, u"cmdTestTimeClock"_s, u"StdButton"_s, this);
    m_cmdGetAssetInfo = button(u"Get Asset"_s, u"cmdGetAssetInfo"_s, u"StdButton"_s, this);
    m_cmdPrint = button(u"Print"_s, u"cmdPrint"_s, u"StdButton"_s, this);
    // Nothing shows "Set Asset"; it posts the record last read or registered.
    m_cmdSetAssetInfo = new QPushButton(u"Set Asset"_s, this);
    m_cmdSetAssetInfo->setObjectName(u"cmdSetAssetInfo"_s);
    m_cmdSetAssetInfo->hide();

    QPushButton* velda = button(u"Set Velda"_s, u"cmdVeldaVersion"_s, u"WarmButton"_s, this);
    QPushButton* dealer =
        button(u"Reset Dealer"_s, u"cmdFactoryDefaultVersion"_s, u"WarmButton"_s, this);
    // These two start hidden, and showButtonsFor keeps them so.
    velda->hide();
    dealer->hide();
    m_cmdSetMode = button(u"Configure Uface defaults"_s, u"cmdSetMode"_s, u"StdButton"_s, this);
    QPushButton* prox = button(u"Set Prox"_s, u"cmdSetExternalProx"_s, u"StdButton"_s, this);
    // Every button listed here, the model buttons included, is hidden by showButtonsFor whatever
    // the family.
    m_hiddenWithClock << velda << dealer << prox;

    auto* grid = new QGridLayout;
    grid->addWidget(lblAction, 0, 0);
    grid->addWidget(m_cboModel, 0, 1, 1, 2);
    // "Test TCD" spans the first two rows of the last column.
    grid->addWidget(m_cmdTestTimeClock, 0, 3, 2, 1);
    grid->addWidget(m_cmdGetAssetInfo, 1, 0);
    grid->addWidget(velda, 1, 1);
    grid->addWidget(m_cmdPrint, 1, 2);
    grid->addWidget(m_cmdSetAssetInfo, 2, 0);
    grid->addWidget(dealer, 2, 1);
    grid->addWidget(m_cmdSetMode, 2, 2);
    grid->addWidget(prox, 2, 3);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildModelButtons());
    layout->addLayout(grid);
    layout->addWidget(buildDirection());

    connect(m_cmdTestTimeClock, &QPushButton::clicked, this, &FactoryPanel::testTimeClockClicked);
    connect(m_cmdGetAssetInfo, &QPushButton::clicked, this, &FactoryPanel::getAssetInfoClicked);
    connect(m_cmdSetAssetInfo, &QPushButton::clicked, this, &FactoryPanel::setAssetInfoClicked);
    connect(m_cmdPrint, &QPushButton::clicked, this, &FactoryPanel::printClicked);
    connect(velda, &QPushButton::clicked, this, &FactoryPanel::veldaVersionClicked);
    connect(dealer, &QPushButton::clicked, this, &FactoryPanel::factoryDefaultVersionClicked);
    connect(m_cmdSetMode, &QPushButton::clicked, this, &FactoryPanel::setModeClicked);
    connect(prox, &QPushButton::clicked, this, &FactoryPanel::setExternalProxClicked);
    fillModels();
    // Connected after the fill, so that opening the window leaves the model of the R7-series
    // commands as it was.
    connect(m_cboModel, &QComboBox::currentTextChanged, this, &FactoryPanel::cboModel_Change);
}

QLayout* FactoryPanel::buildModelButtons() {
    auto* models = new QHBoxLayout;
    for (const ModelButton& model : modelButtons()) {
        QPushButton* set = button(model.caption, model.name, u"WarmButton"_s, this);
        connect(set, &QPushButton::clicked, this,
                [this, variant = model.model] { emit setR7ModelClicked(variant); });
        models->addWidget(set);
        m_hiddenWithClock << set;
    }
    models->addStretch();
    return models;
}

QWidget* FactoryPanel::buildDirection() {
    auto* frameDirection = new QWidget(this);
    frameDirection->setObjectName(u"frameDirection"_s);
    auto* label = new QLabel(u"Direction mode:"_s, frameDirection);
    label->setObjectName(u"Label2"_s);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cboDirection = new QComboBox(frameDirection);
    m_cboDirection->setObjectName(u"cboDirection"_s);
    m_cboDirection->setEditable(true);
    m_cboDirection->setToolTip(u"Sets operating mode"_s);
    for (const clock_service::DirectionChoiceRow& row : clock_service::directionChoices())
        m_cboDirection->addItem(row.text, row.itemData);
    m_cmdSetDirection = button(u"Set"_s, u"cmdSetDirection"_s, u"StdButton"_s, frameDirection);
    auto* direction = new QHBoxLayout(frameDirection);
    direction->setContentsMargins(0, 0, 0, 0);
    direction->addWidget(label);
    direction->addWidget(m_cboDirection, 1);
    direction->addWidget(m_cmdSetDirection);
    connect(m_cboDirection, &QComboBox::currentTextChanged, this,
            &FactoryPanel::cboDirection_Change);
    connect(m_cmdSetDirection, &QPushButton::clicked, this, &FactoryPanel::setDirectionClicked);
    // Run after the list's change is connected: the reset's own text changes run
    // cboDirection_Change, and the final disable still leaves "Set" off.
    resetDirection();
    return frameDirection;
}

QString FactoryPanel::assetModel() const {
    return m_cboModel->currentText();
}

void FactoryPanel::focusAssetModel() {
    m_cboModel->setFocus();
}

void FactoryPanel::fillModels() {
    // Reloads the model table first, so the list shows the table as it is now.
    settings::blnGetModelDetails(m_app);
    m_cboModel->clear();
    // The placeholder carries -1; each model row carries its index into ModelTable.
    m_cboModel->addItem(NotSet, -1);
    for (size_t index = 0; index < m_app.ModelTable.size(); ++index)
        m_cboModel->addItem(m_app.ModelTable[index].Name, qint32(index));
    m_cboModel->setCurrentIndex(0);
    // The placeholder is chosen, so there is nothing to test as yet.
    m_cmdTestTimeClock->setEnabled(false);
}

// The model, typed or chosen, is what the clock test sets on an R7-series clock; without one
// there is nothing to test as.
void FactoryPanel::cboModel_Change() {
    // Written on every change, typed text included, so the app's R7 model follows the list letter
    // by letter.
    m_app.R7Model.Model = m_cboModel->currentText();
    m_cmdTestTimeClock->setEnabled(m_cboModel->currentText().compare(NotSet, Qt::CaseInsensitive) !=
                                   0);
}

void FactoryPanel::showButtonsFor(std::optional<model::DeviceFamily> family) {
    for (QPushButton* hidden : m_hiddenWithClock)
        hidden->hide();
    m_cmdSetMode->setVisible(family == model::DeviceFamily::FaceTerminal);
}

std::optional<qint32> FactoryPanel::directionChoice() const {
    // MatchFixedString compares the whole text without regard to case; typed text matching no row
    // gives no choice.
    const int row = m_cboDirection->findText(m_cboDirection->currentText(), Qt::MatchFixedString);
    if (row < 0)
        return std::nullopt;
    return m_cboDirection->itemData(row).toInt();
}

void FactoryPanel::resetDirection() {
    m_cboDirection->setCurrentIndex(0);
    // The first row is chosen, then its text is replaced by the placeholder, so the list shows
    // "-Not set-" and "Set" ends disabled.
    m_cboDirection->setEditText(NotSet);
    m_cmdSetDirection->setEnabled(false);
}

void FactoryPanel::cboDirection_Change() {
    m_cmdSetDirection->setEnabled(
        m_cboDirection->currentText().compare(NotSet, Qt::CaseInsensitive) != 0);
}

} // namespace kl::windows::clocks
