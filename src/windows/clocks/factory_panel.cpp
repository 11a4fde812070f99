#include "windows/clocks/factory_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "clock_service/direction_mode.h"
#include "windows/frmInvisible.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;

namespace {

// The direction list's first row, "-Not set-".
QString notSet() {
    return clock_service::directionChoices().front().text;
}

struct ModelButton {
    QString caption;
    QString name;
    QString model;
};

const QList<ModelButton>& modelButtons() {
    static const QList<ModelButton> buttons{{u"Set R7-PROX"_s, u"cmdSetR7Prox"_s, u"R7-PROX"_s},
                                            {u"Set R7-MAG"_s, u"cmdSetR7Mag"_s, u"R7-MAG"_s},
                                            {u"Set Z7-UZI"_s, u"cmdSetR7Bio"_s, u"Z7-UZI"_s},
                                            {u"Set R7-KEYP"_s, u"cmdSetR7Keypad"_s, u"R7-KP"_s}};
    return buttons;
}

} // namespace

FactoryPanel::FactoryPanel(QWidget* parent) : QGroupBox(u"Factory Tester"_s, parent) {
    setObjectName(u"frameTestingInfo"_s);
    auto* models = new QHBoxLayout;
    for (const ModelButton& model : modelButtons()) {
        QPushButton* set = button(model.caption, model.name, u"WarmButton"_s);
        connect(set, &QPushButton::clicked, this,
                [this, variant = model.model] { emit setR7ModelClicked(variant); });
        models->addWidget(set);
        m_hiddenWithClock << set;
    }
    models->addStretch();

    QPushButton* velda = button(u"Set Velda"_s, u"cmdVeldaVersion"_s, u"WarmButton"_s);
    QPushButton* dealer = button(u"Reset Dealer"_s, u"cmdFactoryDefaultVersion"_s, u"WarmButton"_s);
    velda->hide();
    dealer->hide();
    m_cmdSetMode = button(u"Configure Uface defaults"_s, u"cmdSetMode"_s, u"StdButton"_s);
    QPushButton* prox = button(u"Set Prox"_s, u"cmdSetExternalProx"_s, u"StdButton"_s);
    m_hiddenWithClock << velda << dealer << prox;
    connect(velda, &QPushButton::clicked, this, &FactoryPanel::veldaVersionClicked);
    connect(dealer, &QPushButton::clicked, this, &FactoryPanel::factoryDefaultVersionClicked);
    connect(m_cmdSetMode, &QPushButton::clicked, this, &FactoryPanel::setModeClicked);
    connect(prox, &QPushButton::clicked, this, &FactoryPanel::setExternalProxClicked);
    auto* services = new QGridLayout;
    services->addWidget(velda, 0, 0);
    services->addWidget(dealer, 1, 0);
    services->addWidget(m_cmdSetMode, 1, 1);
    services->addWidget(prox, 1, 2);
    services->setColumnStretch(3, 1);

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
    m_cmdSetDirection = button(u"Set"_s, u"cmdSetDirection"_s, u"StdButton"_s);
    m_cmdSetDirection->setParent(frameDirection);
    auto* direction = new QHBoxLayout(frameDirection);
    direction->setContentsMargins(0, 0, 0, 0);
    direction->addWidget(label);
    direction->addWidget(m_cboDirection, 1);
    direction->addWidget(m_cmdSetDirection);
    connect(m_cboDirection, &QComboBox::currentTextChanged, this,
            &FactoryPanel::cboDirection_Change);
    connect(m_cmdSetDirection, &QPushButton::clicked, this, &FactoryPanel::setDirectionClicked);
    resetDirection();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(models);
    layout->addLayout(services);
    layout->addWidget(frameDirection);
}

QPushButton* FactoryPanel::button(const QString& caption, const QString& name,
                                  const QString& style) {
    auto* made = new QPushButton(caption, this);
    made->setObjectName(name);
    subDrawButton(made, style);
    return made;
}

void FactoryPanel::showButtonsFor(std::optional<comms::DeviceFamily> family) {
    for (QPushButton* hidden : m_hiddenWithClock)
        hidden->hide();
    m_cmdSetMode->setVisible(family == comms::DeviceFamily::FaceTerminal);
}

std::optional<qint32> FactoryPanel::directionChoice() const {
    const int row = m_cboDirection->findText(m_cboDirection->currentText(), Qt::MatchFixedString);
    if (row < 0)
        return std::nullopt;
    return m_cboDirection->itemData(row).toInt();
}

void FactoryPanel::resetDirection() {
    m_cboDirection->setCurrentIndex(0);
    m_cboDirection->setEditText(notSet());
    m_cmdSetDirection->setEnabled(false);
}

void FactoryPanel::cboDirection_Change() {
    m_cmdSetDirection->setEnabled(
        m_cboDirection->currentText().compare(notSet(), Qt::CaseInsensitive) != 0);
}

} // namespace kl::windows::clocks
