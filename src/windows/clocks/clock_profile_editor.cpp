/*
 * Builds the clock profile frame and moves one clock's entries in and out of it. The constructor
 * builds the identity rows, then the network group with its legacy addressing group, then the
 * hidden cloud group. Only then does it wire the signals, because connectEdits finds the line
 * edits among the children that exist at that point. showEntries fills the fields with calls that
 * raise no user signals, then runs cmbModel_Click. That sets what each model shows, runs
 * cmbNetworkType_Click and emits familyShown. Two flags record what the user did since a clock was
 * shown: a typed remote port, which a model change keeps, and an edited Site# or Clock#, which
 * offers "Change".
 */
#include "windows/clocks/clock_profile_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "model/device_family.h"
#include "state/app_context.h"
#include "timezones/time_zone_entry.h"
#include "windows/caption_fit.h"
#include "windows/frmInvisible.h"

namespace kl::windows::clocks {

using namespace Qt::StringLiterals;
namespace ConnectionRow = kl::clocks::ConnectionRow;
using kl::model::DeviceFamily;

namespace {

// The time-out box shows five digits of seconds whole.
constexpr int TimeoutDigits = 5;

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// built, named and stored in one expression. focusField later finds fields by these names.
template <typename Widget> Widget* named(Widget* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// A box as wide as `digits` digits that takes at most that many characters.
QLineEdit* shortBox(const QString& name, int digits, const QString& tooltip, QWidget* parent) {
    auto* box = named(new QLineEdit(parent), name);
    box->setMaxLength(digits);
    box->setToolTip(tooltip);
    // The cap is the digits plus three more digit widths for frame and cursor: for 5 digits, the
    // width of eight zeros in the box's font.
    box->setMaximumWidth(widthForDigits(box, digits));
    return box;
}

// The same, taking digits alone.
QLineEdit* numberBox(const QString& name, int digits, const QString& tooltip, QWidget* parent) {
    QLineEdit* box = shortBox(name, digits, tooltip, parent);
    // Accepts zero to `digits` digits and nothing else. With 4 digits, "0412" passes, "04125" and
    // "4a" do not, and an empty box stays valid. The validator is a child of the box and goes with
    // it.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,%1}"_s.arg(digits)), box));
    return box;
}

// An empty `toolTip`, the default, leaves the button without a tooltip.
QPushButton* toolButton(const QString& caption, const QString& name, const QString& style,
                        QWidget* parent, const QString& toolTip = {}) {
    auto* button = named(new QPushButton(caption, parent), name);
    subDrawButton(button, style);
    button->setToolTip(toolTip);
    return button;
}

QLabel* label(const QString& text, const QString& name, QWidget* parent) {
    return named(new QLabel(text, parent), name);
}

// The site and clock boxes side by side, with the dot between them.
QWidget* siteClockRow(QLineEdit* site, QLineEdit* clock, QWidget* extra, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(site);
    layout->addWidget(new QLabel(u"."_s, row));
    layout->addWidget(clock);
    // `extra` is optional; the cloud row passes none.
    if (extra)
        layout->addWidget(extra);
    // The closing stretch takes the spare width, so the capped boxes keep their own widths at the
    // left.
    layout->addStretch();
    return row;
}

void selectByData(QComboBox* combo, qint32 value) {
    const int row = combo->findData(value);
    // A value found among the item data picks its row, wherever sorting put it. A value no row
    // carries falls back to the first row, and an empty list is left with no row chosen.
    combo->setCurrentIndex(row >= 0 ? row : (combo->count() > 0 ? 0 : -1));
}

qint32 chosenData(const QComboBox* combo) {
    // -1 stands for no row chosen; otherwise the result is the chosen item's data as a number.
    return combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

// The family of the chosen model row; none while no row is chosen.
std::optional<DeviceFamily> familyOfRow(const QComboBox* combo) {
    if (combo->currentIndex() < 0)
        return std::nullopt;
    // The model rows carry the family's number as their item data, and showEntries looks rows up
    // by the same number.
    return DeviceFamily(combo->currentData().toInt());
}

} // namespace

ClockProfileEditor::ClockProfileEditor(state::AppContext& app, QWidget* parent)
    : QGroupBox(u"Time Clock Profile"_s, parent), m_app(app) {
    setObjectName(u"frameClockProfile"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildIdentity());
    layout->addWidget(buildNetworkSettings());
    layout->addWidget(buildCloudSettings());
    layout->addStretch();
    // Wired last: it connects every line edit found among the children, so a box built after this
    // call would raise no edit.
    connectEdits();
}

QWidget* ClockProfileEditor::buildIdentity() {
    auto* identity = new QWidget(this);
    auto* form = new QFormLayout(identity);
    form->setContentsMargins(0, 0, 0, 0);
    m_txtName = named(new QLineEdit(identity), u"txtName"_s);
    m_chbEnabled = named(new QCheckBox(u"Enabled"_s, identity), u"chbEnabled"_s);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_txtName, 1);
    nameRow->addWidget(m_chbEnabled);
    form->addRow(u"Name:"_s, nameRow);

    m_cmbModel = named(new QComboBox(identity), u"cmbModel"_s);
    m_cmbModel->setToolTip(u"Model - Selects the type of time clock"_s);
    for (const kl::clocks::Choice& model : kl::clocks::modelChoices())
        m_cmbModel->addItem(model.text, model.itemData);
    // Sorting by caption moves rows away from the choice list's order, which is why models are
    // found by their data and never by row.
    m_cmbModel->model()->sort(0);
    m_cmdGetSerialNumber =
        toolButton(u"Get Serial#"_s, u"cmdGetSerialNumber"_s, u"StdButton"_s, identity);
    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(m_cmbModel, 1);
    modelRow->addWidget(m_cmdGetSerialNumber);
    form->addRow(u"Model:"_s, modelRow);

    m_frameExtraInfo = named(new QWidget(identity), u"frameExtraInfo"_s);
    auto* extra = new QFormLayout(m_frameExtraInfo);
    extra->setContentsMargins(0, 0, 0, 0);
    m_lblSerial = label(u"Serial#:"_s, u"lblSerialNumber"_s, m_frameExtraInfo);
    m_txtSerialNumber = named(new QLineEdit(m_frameExtraInfo), u"txtSerialNumber"_s);
    extra->addRow(m_lblSerial, m_txtSerialNumber);
    m_lblTitleTimezone = label(u"Time Zone:"_s, u"lblTitleTimezone"_s, m_frameExtraInfo);
    m_cmbState = named(new QComboBox(m_frameExtraInfo), u"cmbState"_s);
    // Each zone row carries its index into TimeZoneTable as data and keeps it through the sort, so
    // the index read back names the same table entry.
    for (size_t i = 0; i < m_app.TimeZoneTable.size(); ++i)
        m_cmbState->addItem(timezones::timeZoneEntryText(m_app.TimeZoneTable[i]), qint32(i));
    m_cmbState->model()->sort(0);
    extra->addRow(m_lblTitleTimezone, m_cmbState);
    form->addRow(m_frameExtraInfo);
    return identity;
}

QGroupBox* ClockProfileEditor::buildNetworkSettings() {
    m_frameNetworkSettings = new QGroupBox(u"Network Connection Settings"_s, this);
    m_frameNetworkSettings->setObjectName(u"frameNetworkSettings"_s);
    QWidget* frame = m_frameNetworkSettings;
    auto* form = new QFormLayout(frame);

    m_cmbNetworkType = named(new QComboBox(frame), u"cmbNetworkType"_s);
    // These rows carry no data. The row number itself is the connection type, compared with
    // ConnectionRow and used to index the address boxes and choice labels, so this list must not
    // be sorted.
    for (const kl::clocks::ConnectionChoice& type : kl::clocks::connectionChoices())
        m_cmbNetworkType->addItem(type.text);
    m_cmbNetworkType->setCurrentIndex(-1);
    form->addRow(u"Type:"_s, m_cmbNetworkType);

    m_lblConnection = label(u"IP Address:"_s, u"lblConnection"_s, frame);
    m_txtIPadd = named(new QLineEdit(frame), u"txtIPadd"_s);
    m_txtPhoneNo = named(new QLineEdit(frame), u"txtPhoneNo"_s);
    m_txtCommPort = named(new QLineEdit(frame), u"txtCommPort"_s);
    m_txtHostname = named(new QLineEdit(frame), u"txtHostname"_s);
    m_cmdPing = toolButton(u"Ping"_s, u"cmdPing"_s, u"StdButton"_s, frame);
    auto* addressRow = new QHBoxLayout;
    // All four address boxes share one row; cmbNetworkType_Click shows only the one for the chosen
    // type.
    for (QLineEdit* box : {m_txtIPadd, m_txtPhoneNo, m_txtCommPort, m_txtHostname})
        addressRow->addWidget(box, 1);
    addressRow->addWidget(m_cmdPing);
    form->addRow(m_lblConnection, addressRow);

    m_lblRemotePort = label(u"Remote Port#:"_s, u"lblRemotePort"_s, frame);
    // A letter typed here is kept for the save's check to refuse: dropping it would store the
    // digits around it as another port without a word.
    m_txtRemoteIpPort =
        shortBox(u"txtRemoteIpPort"_s, 5, u"IP Port# used this Time clocks"_s, frame);
    form->addRow(m_lblRemotePort, m_txtRemoteIpPort);

    m_frmCredentials = named(new QWidget(frame), u"frmCredentials"_s);
    auto* credentials = new QFormLayout(m_frmCredentials);
    credentials->setContentsMargins(0, 0, 0, 0);
    m_lblUsername = label(u"Username:"_s, u"lblUsername"_s, m_frmCredentials);
    m_txtUsername = named(new QLineEdit(m_frmCredentials), u"txtUsername"_s);
    m_txtPassword = named(new QLineEdit(m_frmCredentials), u"txtPassword"_s);
    m_txtPassword->setEchoMode(QLineEdit::Password);
    credentials->addRow(m_lblUsername, m_txtUsername);
    credentials->addRow(u"Password:"_s, m_txtPassword);
    form->addRow(m_frmCredentials);

    // Called after m_frameNetworkSettings is set, since the legacy group takes it as parent.
    form->addRow(buildSiteClock());

    m_cmdTestFTP = toolButton(u"Test FTP"_s, u"cmdTestFTP"_s, u"StdButton"_s, frame,
                              u"Try the clock's FTP server in passive and in active mode"_s);
    m_cmdDirectionSettings =
        toolButton(u"Direction Settings"_s, u"cmdDirectionSettings"_s, u"StdButton"_s, frame,
                   u"Send the face terminal its direction keys"_s);
    m_cmdFirmwareUpload = toolButton(u"Update Firmware"_s, u"cmdFirmwareUpload"_s, u"WarmButton"_s,
                                     frame, u"Replace the clock's firmware"_s);
    // The two admin buttons share a caption but raise different signals; cmbModel_Click shows at
    // most one of them, by family.
    m_cmdRemoveZKAdmin =
        toolButton(u"Remove all admin users"_s, u"cmdRemoveZKAdmin"_s, u"WarmButton"_s, frame);
    m_cmdRemoveR7SeriesAdmin = toolButton(u"Remove all admin users"_s, u"cmdRemoveR7SeriesAdmin"_s,
                                          u"WarmButton"_s, frame);
    auto* tools = new QHBoxLayout;
    for (QPushButton* button : {m_cmdTestFTP, m_cmdDirectionSettings, m_cmdFirmwareUpload,
                                m_cmdRemoveZKAdmin, m_cmdRemoveR7SeriesAdmin})
        tools->addWidget(button);
    tools->addStretch();
    form->addRow(tools);
    return m_frameNetworkSettings;
}

QWidget* ClockProfileEditor::buildSiteClock() {
    auto* group = new QGroupBox(u"Legacy Addressing"_s, m_frameNetworkSettings);
    group->setObjectName(u"frmSiteClock"_s);
    m_frmSiteClock = group;
    auto* form = new QFormLayout(group);
    m_txtTimeout = named(new QLineEdit(group), u"txtTimeout"_s);
    // Only the width is capped here; unlike the site and clock boxes, this box takes any text of
    // any length.
    m_txtTimeout->setMaximumWidth(widthForDigits(m_txtTimeout, TimeoutDigits));
    form->addRow(u"Timeout:"_s, m_txtTimeout);
    m_txtSite = numberBox(u"txtSite"_s, 4, u"Site#"_s, group);
    m_txtClock = numberBox(u"txtClock"_s, 4, u"Clock#"_s, group);
    m_cmdChangeSiteClock = toolButton(u"Change"_s, u"cmdChangeSiteClock"_s, u"StdButton"_s, group);
    form->addRow(u"Site.Clock#:"_s,
                 siteClockRow(m_txtSite, m_txtClock, m_cmdChangeSiteClock, group));
    // The group shows only when legacy site and unit addressing is on in the settings. "Change"
    // waits for an edit of Site# or Clock#.
    m_frmSiteClock->setVisible(m_app.settings.LegacySiteUnitEnabled);
    m_cmdChangeSiteClock->hide();
    return group;
}

QGroupBox* ClockProfileEditor::buildCloudSettings() {
    m_frameCloudAPI = new QGroupBox(u"Network Connection Settings"_s, this);
    m_frameCloudAPI->setObjectName(u"frameCloudAPI"_s);
    auto* form = new QFormLayout(m_frameCloudAPI);
    m_txtCloudSite = numberBox(u"txtCloudSite"_s, 4, u"Site#"_s, m_frameCloudAPI);
    m_txtCloudClock = numberBox(u"txtCloudClock"_s, 4, u"Clock#"_s, m_frameCloudAPI);
    form->addRow(u"Site.Clock#:"_s,
                 siteClockRow(m_txtCloudSite, m_txtCloudClock, nullptr, m_frameCloudAPI));
    m_cmdTestAPI = toolButton(u"Test Cloud API connection"_s, u"cmdTestAPI"_s, u"StdButton"_s,
                              m_frameCloudAPI, u"Check the cloud service account"_s);
    form->addRow(m_cmdTestAPI);
    // Stays hidden until cmbModel_Click finds a model reached through the cloud service.
    m_frameCloudAPI->hide();
    return m_frameCloudAPI;
}

// Only what the user does counts as an edit: the signals below are not raised by the
// fields' own filling.
void ClockProfileEditor::connectEdits() {
    for (QLineEdit* box : findChildren<QLineEdit*>())
        connect(box, &QLineEdit::textEdited, this, &ClockProfileEditor::edited);
    for (QComboBox* list : {m_cmbModel, m_cmbNetworkType, m_cmbState})
        connect(list, &QComboBox::activated, this, &ClockProfileEditor::edited);
    connect(m_chbEnabled, &QCheckBox::clicked, this, &ClockProfileEditor::edited);
    connect(m_cmdDirectionSettings, &QPushButton::clicked, this,
            &ClockProfileEditor::directionSettingsClicked);
    connect(m_cmdFirmwareUpload, &QPushButton::clicked, this,
            &ClockProfileEditor::firmwareUploadClicked);
    connect(m_cmdTestFTP, &QPushButton::clicked, this, &ClockProfileEditor::testFtpClicked);
    connect(m_cmdTestAPI, &QPushButton::clicked, this, &ClockProfileEditor::testApiClicked);
    // Each pair keeps a service button beside the signal it raises; the loop below connects them
    // all alike.
    const std::pair<QPushButton*, void (ClockProfileEditor::*)()> services[] = {
        {m_cmdPing, &ClockProfileEditor::pingClicked},
        {m_cmdGetSerialNumber, &ClockProfileEditor::getSerialNumberClicked},
        {m_cmdChangeSiteClock, &ClockProfileEditor::changeSiteClockClicked},
        {m_cmdRemoveZKAdmin, &ClockProfileEditor::removeZkAdminClicked},
        {m_cmdRemoveR7SeriesAdmin, &ClockProfileEditor::removeR7AdminClicked}};
    for (const auto& [button, raised] : services)
        connect(button, &QPushButton::clicked, this, raised);
    // Only typing sets this flag; showEntries and a port brought by a model change clear it.
    connect(m_txtRemoteIpPort, &QLineEdit::textEdited, this, [this] { m_remotePortTyped = true; });
    // Qt runs the slots of one signal in the order they were connected. A picked model therefore
    // first raises edited, then brings its port, then lays the fields out for the new model.
    connect(m_cmbModel, &QComboBox::activated, this, &ClockProfileEditor::followFamilyPort);
    connect(m_cmbModel, &QComboBox::activated, this, &ClockProfileEditor::cmbModel_Click);
    connect(m_cmbNetworkType, &QComboBox::activated, this,
            &ClockProfileEditor::cmbNetworkType_Click);
    // editingFinished comes on Return or when the box loses focus.
    connect(m_txtName, &QLineEdit::editingFinished, this, &ClockProfileEditor::txtName_LostFocus);
    // Only typing in the legacy boxes marks Site# or Clock# as edited. The copies from the cloud
    // rows below arrive through setText, which raises no textEdited.
    for (QLineEdit* box : {m_txtSite, m_txtClock})
        connect(box, &QLineEdit::textEdited, this, &ClockProfileEditor::siteClockEdited);
    // The cloud rows stand in for the legacy addressing rows, which are out of sight then.
    connect(m_txtCloudSite, &QLineEdit::textEdited, m_txtSite, &QLineEdit::setText);
    connect(m_txtCloudClock, &QLineEdit::textEdited, m_txtClock, &QLineEdit::setText);
}

void ClockProfileEditor::showEntries(const kl::clocks::ProfileEntries& e, Visit visit) {
    // A continued visit keeps an edited Site# or Clock# marked, so "Change" stays on offer.
    if (visit == Visit::New)
        m_siteClockEdited = false;
    m_txtName->setText(e.name);
    m_chbEnabled->setChecked(e.enabled);
    m_txtSerialNumber->setText(e.serialNumber);
    selectByData(m_cmbState, e.timeZoneIndex);
    // The stored connection type is the row; -1 leaves none chosen. cmbModel_Click below may still
    // force Ethernet.
    m_cmbNetworkType->setCurrentIndex(e.connectionRow);
    m_txtIPadd->setText(e.ipAddress);
    m_txtPhoneNo->setText(e.phoneNumber);
    m_txtCommPort->setText(e.commPort);
    m_txtHostname->setText(e.hostName);
    m_txtRemoteIpPort->setText(e.remotePort);
    // Cleared after the port is filled, so the stored port counts as untyped and a later model
    // change may replace it.
    m_remotePortTyped = false;
    m_txtUsername->setText(e.userName);
    m_txtPassword->setText(e.password);
    m_txtTimeout->setText(e.timeout);
    m_txtSite->setText(e.site);
    m_txtClock->setText(e.clock);
    // The cloud boxes show the same numbers; entries reads them back through the legacy boxes,
    // which the cloud rows keep in step.
    m_txtCloudSite->setText(e.site);
    m_txtCloudClock->setText(e.clock);
    // With no family, -1 is looked up; if no row carries it, the first model row is shown.
    selectByData(m_cmbModel, e.deviceFamily ? qint32(*e.deviceFamily) : -1);
    // Picking the row in code raises no activated, so the layout for model and connection type
    // runs here, once every field is filled.
    cmbModel_Click();
}

kl::clocks::ProfileEntries ClockProfileEditor::entries() const {
    kl::clocks::ProfileEntries e;
    e.name = m_txtName->text();
    e.enabled = m_chbEnabled->isChecked();
    e.deviceFamily = familyOfRow(m_cmbModel);
    e.serialNumber = m_txtSerialNumber->text();
    e.timeZoneIndex = chosenData(m_cmbState);
    e.connectionRow = m_cmbNetworkType->currentIndex();
    e.ipAddress = m_txtIPadd->text();
    e.phoneNumber = m_txtPhoneNo->text();
    e.commPort = m_txtCommPort->text();
    e.hostName = m_txtHostname->text();
    e.remotePort = m_txtRemoteIpPort->text();
    e.userName = m_txtUsername->text();
    e.password = m_txtPassword->text();
    // QLineEdit::setText clears the modified flag, so this is true only when the user typed in the
    // password box since it was last filled.
    e.passwordTyped = m_txtPassword->isModified();
    e.timeout = m_txtTimeout->text();
    // Site and clock always come from the legacy boxes; on a cloud clock these hold what was typed
    // in the cloud rows.
    e.site = m_txtSite->text();
    e.clock = m_txtClock->text();
    return e;
}

QString ClockProfileEditor::pingHost() const {
    return m_cmbNetworkType->currentIndex() == ConnectionRow::HostName ? m_txtHostname->text()
                                                                       : m_txtIPadd->text();
}

void ClockProfileEditor::hideChangeSiteClock() {
    // Cleared so that a later model change does not bring "Change" back until the numbers are
    // edited again.
    m_siteClockEdited = false;
    m_cmdChangeSiteClock->hide();
}

void ClockProfileEditor::siteClockEdited() {
    m_siteClockEdited = true;
    showChangeSiteClockWhenItApplies();
}

void ClockProfileEditor::showChangeSiteClockWhenItApplies() {
    m_cmdChangeSiteClock->setVisible(m_siteClockEdited &&
                                     familyOfRow(m_cmbModel) == DeviceFamily::Legacy);
}

void ClockProfileEditor::focusField(const QString& objectName) {
    QWidget* field = findChild<QWidget*>(objectName);
    // An unknown name moves no focus.
    if (!field)
        return;
    // A cloud clock's site and clock numbers are edited in the cloud rows.
    if (m_frameCloudAPI->isVisible() && (field == m_txtSite || field == m_txtClock))
        field = field == m_txtSite ? m_txtCloudSite : m_txtCloudClock;
    // A field whose parent is the legacy addressing group brings that group into sight, even where
    // the settings keep it hidden.
    if (field->parentWidget() == m_frmSiteClock)
        m_frmSiteClock->show();
    // A field hidden by the current layout, or disabled, keeps no focus, and the call ends
    // silently.
    if (field->isVisibleTo(this) && field->isEnabled())
        field->setFocus();
}

void ClockProfileEditor::setSerialNumber(const QString& serialNumber) {
    // An unchanged number is left alone and raises no edit.
    if (m_txtSerialNumber->text() == serialNumber)
        return;
    m_txtSerialNumber->setText(serialNumber);
    emit edited();
}

// The model decides which groups and rows a clock has; a model that takes only a network
// connection forces Ethernet.
void ClockProfileEditor::cmbModel_Click() {
    const std::optional<DeviceFamily> family = familyOfRow(m_cmbModel);
    const kl::model::DeviceFamilyFacts& facts =
        kl::model::deviceFamilyFacts(family.value_or(DeviceFamily::Legacy));
    const bool fixedEthernet = facts.networkOnly;
    if (fixedEthernet)
        m_cmbNetworkType->setCurrentIndex(ConnectionRow::Ethernet);
    m_cmbNetworkType->setEnabled(!fixedEthernet);

    const bool cloud = facts.reachedThroughCloudService;
    // A cloud clock swaps the network group for the cloud group and hides the time zone and serial
    // number.
    m_frameCloudAPI->setVisible(cloud);
    m_frameNetworkSettings->setVisible(!cloud);
    m_lblTitleTimezone->setVisible(!cloud);
    m_cmbState->setVisible(!cloud);
    m_lblSerial->setVisible(!cloud);
    m_txtSerialNumber->setVisible(!cloud);

    const bool legacyAddressing = m_app.settings.LegacySiteUnitEnabled;
    const bool r7 = family == DeviceFamily::R7;
    const bool face = family == DeviceFamily::FaceTerminal;
    m_frmCredentials->setVisible(facts.needsPassword);
    m_lblUsername->setVisible(facts.needsUserName);
    m_txtUsername->setVisible(facts.needsUserName);
    m_cmdGetSerialNumber->setVisible(face);
    m_cmdDirectionSettings->setVisible(face);
    m_cmdFirmwareUpload->setVisible(r7);
    m_cmdRemoveR7SeriesAdmin->setVisible(r7);
    // Test FTP and the other family's admin button also need legacy addressing on in the settings.
    m_cmdTestFTP->setVisible(r7 && legacyAddressing);
    m_cmdRemoveZKAdmin->setVisible(family == DeviceFamily::ZkTeco && legacyAddressing);
    // The network-type layout runs after any forced Ethernet and reads the family itself.
    // familyShown goes out last, carrying no family when no model row is chosen.
    showChangeSiteClockWhenItApplies();
    cmbNetworkType_Click();
    emit familyShown(family);
}

// A model picked by the user brings its family's port along, unless the user typed one.
void ClockProfileEditor::followFamilyPort() {
    const std::optional<DeviceFamily> family = familyOfRow(m_cmbModel);
    // No model chosen: the port is left as it is.
    if (!family)
        return;
    const QString port =
        kl::clocks::portAfterModelChange(m_txtRemoteIpPort->text(), m_remotePortTyped, *family);
    // An unchanged port also leaves the typed flag as it was.
    if (port == m_txtRemoteIpPort->text())
        return;
    m_txtRemoteIpPort->setText(port);
    // The port now comes from the family, so it counts as untyped.
    m_remotePortTyped = false;
}

// The connection type decides which address box is shown and whether the clock is pinged
// and reached on a port.
void ClockProfileEditor::cmbNetworkType_Click() {
    const qint32 row = m_cmbNetworkType->currentIndex();
    // Indexed by connection row: rows 0 and 3 both use the IP address box, 1 the comm port, 2 the
    // phone number and 4 the host name.
    const QList<QLineEdit*> boxes = {m_txtIPadd, m_txtCommPort, m_txtPhoneNo, m_txtIPadd,
                                     m_txtHostname};
    for (QLineEdit* box : boxes)
        box->hide();
    // With no type chosen every address box stays hidden, and the label keeps its last text.
    if (row >= 0) {
        m_lblConnection->setText(kl::clocks::connectionChoices()[row].addressLabel);
        boxes[row]->show();
    }
    m_cmdPing->setVisible(row == ConnectionRow::Ethernet || row == ConnectionRow::HostName);
    const std::optional<DeviceFamily> family = familyOfRow(m_cmbModel);
    // The port row can be shown yet read-only, because being shown and being editable are decided
    // separately from the family and the row.
    const bool port = kl::clocks::remotePortShown(family, row);
    m_lblRemotePort->setVisible(port);
    m_txtRemoteIpPort->setVisible(port);
    m_txtRemoteIpPort->setReadOnly(!kl::clocks::remotePortApplies(family, row));
}

void ClockProfileEditor::txtName_LostFocus() {
    // The name is forced to upper case only for one external database connection type, matched
    // without regard to case.
    if (m_app.ExtDbSettings.ConnectionType.compare(u"PeopleSoft"_s, Qt::CaseInsensitive) != 0)
        return;
    const QString upper = m_txtName->text().toUpper();
    // Already upper case: nothing changes and no edit is raised.
    if (upper == m_txtName->text())
        return;
    m_txtName->setText(upper);
    emit edited();
}

} // namespace kl::windows::clocks
