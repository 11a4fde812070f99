#include "windows/clocks/factory_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "settings/reference_lists.h"
#include "state/app_context.h"
#include "windows/frmInvisible.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;

namespace {

const QString NotSet = u"-Not set-"_s;

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* created = new QPushButton(caption, parent);
    created->setObjectName(name);
    subDrawButton(created, u"StdButton"_s);
    return created;
}

} // namespace

FactoryPanel::FactoryPanel(app::AppContext& app, QWidget* parent)
    : QGroupBox(u"Factory Tester"_s, parent), m_app(app) {
    setObjectName(u"frameTestingInfo"_s);
    auto* lblAction = new QLabel(u"Asset model:"_s, this);
    lblAction->setObjectName(u"lblAction"_s);
    lblAction->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_cboModel = new QComboBox(this);
    m_cboModel->setObjectName(u"cboModel"_s);
    m_cboModel->setEditable(true);
    m_cboModel->setToolTip(u"See Application > External database to update list"_s);
    m_cmdTestTimeClock = button(u"Test TCD"_s, u"cmdTestTimeClock"_s, this);
    m_cmdGetAssetInfo = button(u"Get Asset"_s, u"cmdGetAssetInfo"_s, this);
    m_cmdPrint = button(u"Print"_s, u"cmdPrint"_s, this);
    // Nothing shows "Set Asset"; it posts the record last read or registered.
    m_cmdSetAssetInfo = new QPushButton(u"Set Asset"_s, this);
    m_cmdSetAssetInfo->setObjectName(u"cmdSetAssetInfo"_s);
    m_cmdSetAssetInfo->hide();

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblAction, 0, 0);
    layout->addWidget(m_cboModel, 0, 1, 1, 2);
    layout->addWidget(m_cmdTestTimeClock, 0, 3, 2, 1);
    layout->addWidget(m_cmdGetAssetInfo, 1, 0);
    layout->addWidget(m_cmdPrint, 1, 1);
    layout->addWidget(m_cmdSetAssetInfo, 2, 0);
    layout->setColumnStretch(2, 1);

    connect(m_cmdTestTimeClock, &QPushButton::clicked, this, &FactoryPanel::testTimeClockClicked);
    connect(m_cmdGetAssetInfo, &QPushButton::clicked, this, &FactoryPanel::getAssetInfoClicked);
    connect(m_cmdSetAssetInfo, &QPushButton::clicked, this, &FactoryPanel::setAssetInfoClicked);
    connect(m_cmdPrint, &QPushButton::clicked, this, &FactoryPanel::printClicked);
    fillModels();
    // Connected after the fill, so that opening the window leaves the model of the R7-series
    // commands as it was.
    connect(m_cboModel, &QComboBox::currentTextChanged, this, &FactoryPanel::cboModel_Change);
}

QString FactoryPanel::assetModel() const {
    return m_cboModel->currentText();
}

void FactoryPanel::focusAssetModel() {
    m_cboModel->setFocus();
}

void FactoryPanel::fillModels() {
    settings::blnGetModelDetails(m_app);
    m_cboModel->clear();
    m_cboModel->addItem(NotSet, -1);
    for (size_t index = 0; index < m_app.ModelTable.size(); ++index)
        m_cboModel->addItem(m_app.ModelTable[index].Name, qint32(index));
    m_cboModel->setCurrentIndex(0);
    m_cmdTestTimeClock->setEnabled(false);
}

// The model, typed or chosen, is what the clock test sets on an R7-series clock; without one
// there is nothing to test as.
void FactoryPanel::cboModel_Change() {
    m_app.R7Model.Model = m_cboModel->currentText();
    m_cmdTestTimeClock->setEnabled(m_cboModel->currentText().compare(NotSet, Qt::CaseInsensitive) !=
                                   0);
}

} // namespace kl::windows::clocks
