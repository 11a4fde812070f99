/*
 * Runs the setup wizard as a step machine on one page whose controls are all built at once. Next
 * reads the answers from the radio groups and fields and asks nextTransition for an action and a
 * step. carryOut then applies the action by writing settings, clock-table rows and the link record
 * and saving, and subKestrelinkSetup shows the new step; Done ends the wizard instead. Previous
 * asks backStep for the step and leaves through the exit prompt when it gets ExitWizardStep.
 * psubFormInit must run before the first Next, since it sets the selection, the first clock row
 * and step 0.
 */
#include "windows/wizard/frmWizard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/clsSelection.h"
#include "base/value_helpers.h"
#include "cloud/tempovant_cloud_api.h"
#include "comms/dashboard_neighbours.h"
#include "comms/program_services.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "settings/app_settings_form.h"
#include "settings/first_run.h"
#include "settings/ini_access.h"
#include "settings/scrambler.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "timezones/time_zone_entry.h"
#include "windows/colours.h"
#include "windows/frmInvisible.h"
#include "windows/list_controls.h"
#include "windows/wizard/wizard_clocks.h"

namespace kl::windows::wizard {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

namespace {

// These are button ids inside each radio group. The network ids do not follow display order:
// Hostname is added second with id 4. answers() maps the choices back by id, not by row.
constexpr int YesId = 0;
constexpr int NoId = 1;
constexpr int NetworkTcpIpId = 0;
constexpr int NetworkSerialId = 1;
constexpr int NetworkHostNameId = 4;

// A group with nothing checked reports -1, which gives YesNo::None.
YesNo chosen(const QButtonGroup* group) {
    switch (group->checkedId()) {
    case YesId:
        return YesNo::Yes;
    case NoId:
        return YesNo::No;
    default:
        return YesNo::None;
    }
}

} // namespace

// The time-zone drop-down is filled here with no row chosen; the step state is set later by
// psubFormInit.
frmWizard::frmWizard(state::AppContext& app, comms::TimeZoneUpdatePort& timeZoneUpdate,
                     std::function<void()> endProgram, QWidget* parent)
    : SettingsWindow(app, u"frmWizard"_s, u"Kestrelink Wizard"_s, parent),
      m_timeZoneUpdate(timeZoneUpdate), m_endProgram(std::move(endProgram)) {
    buildControls();
    subFillSetupTimeZoneControls();
}

// Names each option after its group and id, such as optYesNoSetup(0). Every group's buttons go
// into the one question panel's layout, and the step display decides which of them show.
QRadioButton* frmWizard::addOption(QButtonGroup* group, const QString& name, int id,
                                   const QString& caption) {
    auto* option = new QRadioButton(caption, m_frmQuestion);
    option->setObjectName(u"%1(%2)"_s.arg(name).arg(id));
    group->addButton(option, id);
    m_frmQuestion->layout()->addWidget(option);
    return option;
}

void frmWizard::buildControls() {
    const frmInvisible& style = frmInvisible::get();
    setBackColour(this, style.lblFormBackgroundColour.back);

    auto* frameMain = new QFrame(this);
    frameMain->setObjectName(u"frameMain"_s);
    setBackColour(frameMain, style.lblFormContenceColour.back);
    auto* heading = new QLabel(u"Setup wizard"_s, frameMain);
    heading->setObjectName(u"lblHeading"_s);
    QFont headingFont(u"Verdana"_s);
    headingFont.setBold(true);
    headingFont.setPointSizeF(15.75);
    heading->setFont(headingFont);
    heading->setAutoFillBackground(true);
    QPalette headingColours = heading->palette();
    headingColours.setColor(QPalette::Window, style.lblFormSubHeadingColour.back);
    headingColours.setColor(QPalette::WindowText, style.lblFormSubHeadingColour.fore);
    heading->setPalette(headingColours);
    // Previous and Next sit at the right end of the heading strip, with the heading taking all the
    // spare width.
    m_cmdSetupBack = new QPushButton(u"Previous"_s, frameMain);
    m_cmdSetupBack->setObjectName(u"cmdSetupBack"_s);
    subDrawButton(m_cmdSetupBack, u"StdButton"_s);
    m_cmdSetupNext = new QPushButton(u"Next"_s, frameMain);
    m_cmdSetupNext->setObjectName(u"cmdSetupNext"_s);
    subDrawButton(m_cmdSetupNext, u"StdGreenButton"_s);
    m_cmdSetupBack->setAutoDefault(true);
    m_cmdSetupNext->setAutoDefault(true);
    auto* strip = new QHBoxLayout(frameMain);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(heading, 1);
    strip->addWidget(m_cmdSetupBack);
    strip->addWidget(m_cmdSetupNext);

    m_frameCentre = new QGroupBox(this);
    m_frameCentre->setObjectName(u"frameCentre"_s);
    setBackColour(m_frameCentre, style.lblFormContenceColour.back);
    m_lblBigSetupText = new QLabel(m_frameCentre);
    m_lblBigSetupText->setObjectName(u"lblBigSetupText"_s);
    QFont bigFont = m_lblBigSetupText->font();
    bigFont.setPointSizeF(bigFont.pointSizeF() * 1.6);
    bigFont.setBold(true);
    m_lblBigSetupText->setFont(bigFont);
    m_lblBigSetupText->setAlignment(Qt::AlignCenter);
    // A question in the large font would make the window wider than a small screen, and push
    // Next, at the top strip's right end, out of sight.
    m_lblBigSetupText->setWordWrap(true);
    m_frmQuestion = new QWidget(m_frameCentre);
    m_frmQuestion->setObjectName(u"frmQuestion"_s);
    m_frmQuestion->setMinimumWidth(420);
    auto* answerLayout = new QVBoxLayout(m_frmQuestion);

    // Each group is exclusive, so only one answer per question can be checked; nothing is checked
    // until the person clicks.
    m_optAutoDLSUpdate = new QButtonGroup(this);
    addOption(m_optAutoDLSUpdate, u"optAutoDLSUpdate"_s, YesId, u"Yes"_s);
    addOption(m_optAutoDLSUpdate, u"optAutoDLSUpdate"_s, NoId, u"No"_s);
    m_optYesNoSetup = new QButtonGroup(this);
    addOption(m_optYesNoSetup, u"optYesNoSetup"_s, YesId, u"Yes"_s);
    addOption(m_optYesNoSetup, u"optYesNoSetup"_s, NoId, u"No"_s);
    m_optAnotherClock = new QButtonGroup(this);
    addOption(m_optAnotherClock, u"optAnotherClock"_s, YesId, u"Yes"_s);
    addOption(m_optAnotherClock, u"optAnotherClock"_s, NoId, u"No"_s);
    m_optNewClockNetworkType = new QButtonGroup(this);
    addOption(m_optNewClockNetworkType, u"optNewClockNetworkType"_s, NetworkTcpIpId,
              u"TCPIP (e.g Ethernet or Wifi)"_s);
    addOption(m_optNewClockNetworkType, u"optNewClockNetworkType"_s, NetworkHostNameId,
              u"Hostname (DNS)"_s);
    addOption(m_optNewClockNetworkType, u"optNewClockNetworkType"_s, NetworkSerialId,
              u"DIRECT SERIAL (e.g RS232)"_s);

    // Both helpers add their control to the question panel's layout in creation order, which fixes
    // the order the fields appear in.
    const auto combo = [&](const QString& name) {
        auto* box = new QComboBox(m_frmQuestion);
        box->setObjectName(name);
        answerLayout->addWidget(box);
        return box;
    };
    const auto lineEdit = [&](const QString& name) {
        auto* box = new QLineEdit(m_frmQuestion);
        box->setObjectName(name);
        answerLayout->addWidget(box);
        return box;
    };
    m_cmbSetupTimeZone = combo(u"cmbSetupTimeZone"_s);
    m_cboAPI_Mode = combo(u"cboAPI_Mode"_s);
    m_cboAPI_Mode->setToolTip(u"Desktop mode clockings are downloaded from the Cloud. Cloud mode "
                              u"clockings are uploaded to the Cloud."_s);
    // The mode rows are 0 Desktop and 1 Cloud, and the saved mode is the row number.
    m_cboAPI_Mode->addItem(u"Desktop Mode"_s, 0);
    m_cboAPI_Mode->addItem(u"Cloud Mode"_s, 1);
    m_cmbModel = combo(u"cmbModel"_s);
    // The blank first row with data -1 stands for no model. Sorting by text keeps it first,
    // because an empty string sorts before any name, and cmbModel_Click keeps Next off while it is
    // chosen.
    m_cmbModel->addItem(QString(), -1);
    m_cmbModel->addItem(u"Tempovant VQ & R5-Series"_s, int(model::DeviceFamily::Legacy));
    m_cmbModel->addItem(u"ZKTeco VF-Series"_s, int(model::DeviceFamily::ZkTeco));
    m_cmbModel->addItem(u"Tempovant R7-Series"_s, int(model::DeviceFamily::R7));
    m_cmbModel->addItem(u"Uface Series"_s, int(model::DeviceFamily::FaceTerminal));
    m_cmbModel->model()->sort(0);
    m_cmbModemPort = combo(u"cmbModemPort"_s);
    m_txtConsumerKey = lineEdit(u"txtConsumerKey"_s);
    // The key is a secret: it is never shown in the clear.
    m_txtConsumerKey->setEchoMode(QLineEdit::Password);
    m_cmdTestAPI = new QPushButton(u"Test API"_s, m_frmQuestion);
    m_cmdTestAPI->setObjectName(u"cmdTestAPI"_s);
    subDrawButton(m_cmdTestAPI, u"StdButton"_s);
    m_cmdTestAPI->setAutoDefault(true);
    answerLayout->addWidget(m_cmdTestAPI, 0, Qt::AlignRight);
    m_txtNewClockName = lineEdit(u"txtNewClockName"_s);
    m_txtNewClockIPaddress = lineEdit(u"txtNewClockIPaddress"_s);
    m_txtNewHostname = lineEdit(u"txtNewHostname"_s);

    m_lblSmallNoteSetupText = new QLabel(m_frameCentre);
    m_lblSmallNoteSetupText->setObjectName(u"lblSmallNoteSetupText"_s);
    m_lblSmallNoteSetupText->setAlignment(Qt::AlignCenter);
    m_lblSmallNoteSetupText->setWordWrap(true);
    m_lblSmallExtraNoteSetupText = new QLabel(m_frameCentre);
    m_lblSmallExtraNoteSetupText->setObjectName(u"lblSmallExtraNoteSetupText"_s);
    m_lblSmallExtraNoteSetupText->setAlignment(Qt::AlignCenter);
    auto* centre = new QVBoxLayout(m_frameCentre);
    // Stretches of 1 above and 2 below place the question a third of the way down the spare
    // height.
    centre->addStretch(1);
    centre->addWidget(m_lblBigSetupText);
    centre->addWidget(m_frmQuestion, 0, Qt::AlignHCenter);
    centre->addWidget(m_lblSmallNoteSetupText);
    centre->addWidget(m_lblSmallExtraNoteSetupText);
    centre->addStretch(2);

    m_cmdCancel = new QPushButton(u"Exit wizard (DEV Only)"_s, this);
    m_cmdCancel->setObjectName(u"cmdCancel"_s);
    subDrawButton(m_cmdCancel, u"WarmButton"_s);
    m_cmdCancel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frameMain);
    layout->addWidget(m_frameCentre, 1);
    layout->addWidget(m_cmdCancel, 0, Qt::AlignLeft);

    connect(m_cmdSetupNext, &QPushButton::clicked, this, &frmWizard::cmdSetupNext_Click);
    connect(m_cmdSetupBack, &QPushButton::clicked, this, &frmWizard::cmdSetupBack_Click);
    connect(m_cmdTestAPI, &QPushButton::clicked, this, &frmWizard::cmdTestAPI_Click);
    // Picking any radio answer or a time zone turns Next on.
    for (QButtonGroup* group :
         {m_optAutoDLSUpdate, m_optYesNoSetup, m_optAnotherClock, m_optNewClockNetworkType})
        connect(group, &QButtonGroup::idClicked, m_cmdSetupNext,
                [this] { m_cmdSetupNext->setEnabled(true); });
    connect(m_cmbSetupTimeZone, &QComboBox::activated, m_cmdSetupNext,
            [this] { m_cmdSetupNext->setEnabled(true); });
    connect(m_cboAPI_Mode, &QComboBox::activated, this, &frmWizard::cboAPI_Mode_Click);
    connect(m_cmbModel, &QComboBox::activated, this, &frmWizard::cmbModel_Click);
    connect(m_txtConsumerKey, &QLineEdit::textEdited, this, &frmWizard::txtConsumerKey_Change);
}

void frmWizard::psubFormInit(QWidget* caller, app::clsSelection* selection,
                             bool freshInstallation) {
    SettingsWindow::psubFormInit(caller);
    m_selection = selection;
    m_freshInstallation = freshInstallation;
    // A command-line run may have written the first-run file before this first window start:
    // its placeholder clock, still untouched, is replaced as on a fresh installation.
    const bool placeholderOnly = wizardStillDue() && settings::onlyFirstRunClock(m_app.ClockTable);
    // The wizard's clocks start at row 0, replacing what is there, on a fresh installation or when
    // only the placeholder clock exists. Otherwise they go after the existing rows.
    m_firstPosition = freshInstallation || placeholderOnly ? 0 : m_app.ClockTable.size();
    m_step = 0;
    // Each run starts with modem type "0", no host zone and no network choice.
    m_app.settings.ModemType = u"0"_s;
    m_strHostTimeZone.clear();
    m_networkType = NetworkChoice::None;
    subKestrelinkSetup();
}

void frmWizard::subFillSetupTimeZoneControls() {
    m_cmbSetupTimeZone->clear();
    // Each item's data holds its table position, so later code reads currentData rather than the
    // row.
    for (size_t position = 0; position < m_app.TimeZoneTable.size(); ++position)
        m_cmbSetupTimeZone->addItem(timezones::timeZoneEntryText(m_app.TimeZoneTable[position]),
                                    int(position));
    // With -1 no zone is chosen, including after a refill, so the person has to pick one.
    m_cmbSetupTimeZone->setCurrentIndex(-1);
}

WizardAnswers frmWizard::answers() const {
    WizardAnswers a;
    a.autoDlsUpdate = chosen(m_optAutoDLSUpdate);
    a.yesNo = chosen(m_optYesNoSetup);
    a.anotherClock = chosen(m_optAnotherClock);
    // An unchecked network group leaves a.network at its default value.
    switch (m_optNewClockNetworkType->checkedId()) {
    case NetworkTcpIpId:
        a.network = NetworkChoice::TcpIp;
        break;
    case NetworkSerialId:
        a.network = NetworkChoice::Serial;
        break;
    case NetworkHostNameId:
        a.network = NetworkChoice::HostName;
        break;
    default:
        break;
    }
    a.ipAddress = m_txtNewClockIPaddress->text();
    a.hostName = m_txtNewHostname->text();
    a.consumerKey = m_txtConsumerKey->text();
    // The link type comes from the settings record rather than from a control, since CloudLinkOn
    // writes it there.
    a.linkType = m_app.ExtDbSettings.ConnectionType;
    return a;
}

bool frmWizard::wizardStillDue() {
    // Reads the pending flag from the clock settings file; only "True", in any case and with any
    // surrounding spaces, counts as still due.
    return settings::strIniFileRead(m_app, u"DETAILS"_s, settings::SetupWizardPendingName, 0,
                                    settings::kvdClockIniPath())
               .trimmed()
               .compare(u"True"_s, Qt::CaseInsensitive) == 0;
}

void frmWizard::cmdSetupNext_Click() {
    // carryOut runs before m_step changes, so the action works with the controls of the step being
    // left.
    const WizardTransition transition = nextTransition(m_step, answers());
    carryOut(transition.action);
    // Done has already unloaded the window in carryOut, so the step is neither advanced nor shown
    // again.
    if (transition.action == WizardAction::Done)
        return;
    m_step = transition.step;
    subKestrelinkSetup();
}

void frmWizard::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, which is masked out so it counts as plain; Shift or
    // Ctrl with Enter goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Only a visible, enabled Next is clicked, so Enter cannot pass a step that Next has not been
    // enabled for.
    if (enter && plain && m_cmdSetupNext->isVisible() && m_cmdSetupNext->isEnabled()) {
        m_cmdSetupNext->click();
        return;
    }
    SettingsWindow::keyPressEvent(event);
}

void frmWizard::showEvent(QShowEvent* event) {
    SettingsWindow::showEvent(event);
    const QWidget* focus = QApplication::focusWidget();
    // Next takes focus only when nothing inside the wizard already has it, so a field that already
    // holds focus keeps it.
    if ((!focus || !isAncestorOf(focus)) && m_cmdSetupNext->isEnabled())
        m_cmdSetupNext->setFocus(Qt::OtherFocusReason);
}

void frmWizard::cmdSetupBack_Click() {
    // backStep gives ExitWizardStep when there is no earlier step, which turns Previous into the
    // exit prompt.
    const int previous = backStep(m_step);
    if (previous == ExitWizardStep) {
        cmdExitWizard_Click();
        return;
    }
    m_step = previous;
    subKestrelinkSetup();
}

// Leaving at the first step ends the program. A settings file that this run wrote for the
// wizard goes with it, so the next start asks again; an installation that was set up before
// keeps its file. A file that a command-line run wrote before this first window start stays
// too (the runs from cron read it), and leaving the wizard dismisses it for good: otherwise
// every later start would offer it again.
void frmWizard::cmdExitWizard_Click() {
    // With DefaultButton2, No is the default, so pressing Enter at the prompt keeps the wizard
    // open.
    if (platform::dialogs().messageBox(u"Leave the setup wizard and close Kestrelink?"_s,
                                       Style::YesNo | Style::Question | Style::DefaultButton2,
                                       u"Kestrelink Wizard"_s) != platform::MsgBoxAnswer::Yes)
        return;
    if (m_freshInstallation) {
        if (QFile::exists(settings::kvdClockIniPath()))
            QFile::remove(settings::kvdClockIniPath());
    } else if (wizardStillDue()) {
        settings::subWriteIniFileItem(m_app, u"DETAILS"_s, settings::SetupWizardPendingName,
                                      u"False"_s, settings::kvdClockIniPath());
    }
    m_endProgram();
}

// Each action applies one step's outcome. The cases that change settings or clocks call save()
// themselves, except CloudLinkOff; the network cases only record the choice for storeTerminal, and
// the refusal cases only show a message.
void frmWizard::carryOut(WizardAction action) {
    model::SettingsRecord& s = m_app.settings;
    model::ExtDbSettingsRecord& link = m_app.ExtDbSettings;
    switch (action) {
    // Fetches new time-zone definitions, stamps the update time, writes and reads back the
    // settings file, then refills the drop-down from the table, which clears the chosen zone.
    case WizardAction::UpdateTimeZonesAndSave:
        m_timeZoneUpdate.subAutoTimeZoneUpdate({});
        s.TimeZoneUpdateDone = base::strGeneralDateTime(platform::Clock::now());
        settings::subWriteIniAndReadBackInAndLeaveOpen(m_app, true);
        subFillSetupTimeZoneControls();
        s.TimeZoneUpdateMethod = u"1"_s;
        save();
        break;
    case WizardAction::KeepTimeZonesAndSave:
        s.TimeZoneUpdateMethod = u"0"_s;
        save();
        break;
    case WizardAction::StoreHostZoneAndSave:
        // The host zone is stored as the table position from the item data, written as decimal
        // text.
        m_strHostTimeZone = QString::number(m_cmbSetupTimeZone->currentData().toInt());
        s.LocalTimeZone = m_strHostTimeZone;
        save();
        break;
    // No save happens here; the link record is written with the consumer-key step.
    case WizardAction::CloudLinkOn:
        link.ConnectionType = settings::CloudApiV2;
        link.Enabled = true;
        break;
    case WizardAction::CloudLinkOff:
        link.Enabled = false;
        // A cloud clock stored on an earlier pass would stay behind with the link off.
        removeCloudClock(m_app.ClockTable, m_firstPosition);
        break;
    case WizardAction::StoreConsumerKeyAndCloudClock:
        link.ConsumerKey = m_txtConsumerKey->text().trimmed();
        link.Enabled = true;
        save();
        // m_clockIndex is 0 while the cloud clock goes into the first row and 1 afterwards, so the
        // first terminal from the clock steps lands in the row after it.
        m_clockIndex = 0;
        storeCloudClock(m_app.ClockTable, m_firstPosition,
                        qint16(m_cmbSetupTimeZone->currentData().toInt()),
                        m_app.keys.DefaultWebUserName);
        m_clockIndex = 1;
        save();
        break;
    case WizardAction::StoreApiModeAndCommands:
        link.APIMode = QString::number(m_cboAPI_Mode->currentIndex());
        // The fixed command profile goes through strEncryptXOR with the scrambler key before it is
        // stored.
        s.Commands =
            settings::strEncryptXOR(m_app.reporter, m_app.keys.ScramblerKey, WizardCommandProfile);
        save();
        break;
    case WizardAction::NetworkSerial:
        m_networkType = NetworkChoice::Serial;
        break;
    case WizardAction::NetworkTcpIp:
        m_networkType = NetworkChoice::TcpIp;
        break;
    case WizardAction::NetworkHostName:
        m_networkType = NetworkChoice::HostName;
        break;
    case WizardAction::RefuseConsumerKey:
        // When consumerKeyRefusal gives no message, the box shows empty text.
        platform::dialogs().messageBox(
            settings::consumerKeyRefusal(link.ConnectionType, m_txtConsumerKey->text())
                .value_or(QString()),
            Style::OkOnly | Style::Information, u"Consumer Key ERROR"_s);
        break;
    case WizardAction::RefuseIpAddress:
        platform::dialogs().messageBox(u"Please enter a valid IP address."_s,
                                       Style::OkOnly | Style::Information, u"IP Address ERROR"_s);
        break;
    case WizardAction::RefuseHostName:
        platform::dialogs().messageBox(u"Please enter a valid hostname."_s,
                                       Style::OkOnly | Style::Information, u"Hostname ERROR"_s);
        break;
    case WizardAction::NextClock:
        // storeTerminal writes at m_firstPosition plus this index, so each further clock takes the
        // next row.
        ++m_clockIndex;
        break;
    case WizardAction::Done:
        // Clearing the pending flag makes later starts skip the wizard. The caller's selection,
        // when there is one, is told a choice was made before the window unloads.
        settings::subWriteIniFileItem(m_app, u"DETAILS"_s, settings::SetupWizardPendingName,
                                      u"False"_s, settings::kvdClockIniPath());
        if (m_selection)
            m_selection->psubSelMade(true, 0, QString(), QString());
        Form_Unload();
        break;
    case WizardAction::None:
        break;
    }
}

// The terminal of the clock steps goes into its place in the clock table, which the save
// then writes with the count covering it.
void frmWizard::storeTerminal() {
    // Every field is passed whatever network type was chosen.
    TerminalAnswers terminal;
    terminal.name = m_txtNewClockName->text();
    // The zone is the table position from the item data, and the serial port is passed as a
    // drop-down row.
    terminal.timeZoneIndex = qint16(m_cmbSetupTimeZone->currentData().toInt());
    terminal.family = model::DeviceFamily(m_cmbModel->currentData().toInt());
    terminal.network = m_networkType;
    terminal.serialPortRow = m_cmbModemPort->currentIndex();
    terminal.ipAddress = m_txtNewClockIPaddress->text();
    terminal.hostName = m_txtNewHostname->text();
    windows::wizard::storeTerminal(m_app.ClockTable, m_firstPosition + size_t(m_clockIndex),
                                   terminal, m_app.keys.DefaultWebUserName);
    save();
}

// A failed save has been reported by the settings store; the wizard goes on regardless, and
// what was saved before stays saved.
void frmWizard::save() {
    settings::subWriteIniAndReadBackIn(m_app);
}

void frmWizard::cmdTestAPI_Click() {
    // The trimmed key is put into the link record before the API objects are built from the
    // application state.
    const QString key = m_txtConsumerKey->text().trimmed();
    const QString type = m_app.ExtDbSettings.ConnectionType;
    QString address;
    // For V1 the address carries the percent-encoded key in its query; V2 uses the endpoint alone.
    if (type.compare(settings::CloudApiV1, Qt::CaseInsensitive) == 0)
        address = m_app.ExtDbSettings.APIEndPointURL +
                  u"/APIv2/rest/Account/GetSubscription?API_key="_s +
                  QString::fromLatin1(QUrl::toPercentEncoding(key));
    else if (type.compare(settings::CloudApiV2, Qt::CaseInsensitive) == 0)
        address = m_app.ExtDbSettings.APIEndPointURL;
    m_app.ExtDbSettings.ConsumerKey = key;
    comms::ProgramDataStore data(m_app);
    cloud::TempovantCloudApi api(comms::familyServices(m_app, data), comms::cloudApiPeers(m_app));
    api.subTestCloudAPI(address);
}

void frmWizard::cboAPI_Mode_Click() {
    // An empty mode text turns Next off. Otherwise row 1 gets the Cloud-mode note and any other
    // row the Desktop-mode note.
    if (m_cboAPI_Mode->currentText().isEmpty()) {
        m_cmdSetupNext->setEnabled(false);
        return;
    }
    m_cmdSetupNext->setEnabled(true);
    m_lblSmallNoteSetupText->setText(
        m_cboAPI_Mode->currentIndex() == 1
            ? u"'Cloud mode' uploads employee clockings to Tempovant Live (Cloud)."_s
            : u"'Desktop mode' downloads employee clockings from Tempovant Live (Cloud) and "
              u"exports to a local file."_s);
}

void frmWizard::txtConsumerKey_Change() {
    const QString trimmed = m_txtConsumerKey->text().trimmed();
    // The text is rewritten only when trimming changed it, since setText moves the cursor to the
    // end. setText does not emit textEdited, so this handler does not run again.
    if (trimmed != m_txtConsumerKey->text())
        m_txtConsumerKey->setText(trimmed);
    m_cmdSetupNext->setEnabled(true);
}

void frmWizard::cmbModel_Click() {
    // The blank no-model row has empty text, so choosing it turns Next off.
    m_cmdSetupNext->setEnabled(!m_cmbModel->currentText().isEmpty());
}

} // namespace kl::windows::wizard
