/*
 * Runs the Event Notification settings window: one of three mail modes, period lists for the
 * capped and watchdog modes, a row for each recipient with its enable box, the sender and SMTP
 * server fields, and a test mail button. subLoadSettings fills the controls from m_app.settings
 * under a LoadingScope, and later edits call markChanged. readForm gathers the controls into a
 * NoticeForm, validateNoticeSettings applies the rules into a SettingsRecord, and saving copies
 * only the notice fields into the live settings. The test mail puts the screen's notice fields
 * into the live settings only while the injected sender runs, and only while the run gate is held.
 */
#include "windows/schedule_settings/frmEventNoticeSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/help_topics.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "state/app_context.h"
#include "windows/schedule_settings/form_helpers.h"

namespace kl::windows::schedule_settings {

using namespace Qt::StringLiterals;
using settings_tools::RecipientCount;
namespace Style = platform::MsgBoxStyle;

namespace {

// Title of both outcome boxes shown after a test mail.
const QString TestMailTitle = u"Send Test Email"_s;

// An entry's position is its stored code: "1min" is code 0 and "1hr" is code 4.
const QStringList DelayEntries = {u"1min"_s, u"5min"_s, u"10min"_s, u"30min"_s, u"1hr"_s};
const QStringList ReArmEntries = {u"1hr"_s, u"6hrs"_s, u"12hrs"_s, u"24hrs"_s};
// Watchdog codes run from 0 ("10mins") to 7 ("32hrs").
const QStringList WatchdogEntries = {u"10mins"_s, u"30mins"_s, u"1hr"_s,   u"2hrs"_s,
                                     u"4hrs"_s,   u"8hrs"_s,   u"16hrs"_s, u"32hrs"_s};

// Fills a period list, each entry carrying its position, the stored code, as item data, and
// selects the stored code's entry (the first when none matches). True when one matched.
bool fillPeriods(QComboBox* list, const QStringList& entries, const QString& storedCode) {
    // Cleared first so a reload does not append a second set of entries.
    list->clear();
    for (qsizetype n = 0; n < entries.size(); ++n)
        list->addItem(entries[n], int(n));
    bool numeric = false;
    // Trimmed, so " 3 " reads as 3; text that is not a number matches nothing.
    const int code = storedCode.trimmed().toInt(&numeric);
    // Matches the int item data; for example, re-arm code "5" finds no entry, so the list shows
    // "1hr" and the function returns false.
    const int index = numeric ? list->findData(code) : -1;
    list->setCurrentIndex(index >= 0 ? index : 0);
    return index >= 0;
}

// The recipients the mail goes to, as the person entered them, joined by ", ".
QString enabledRecipients(const model::SettingsRecord& s) {
    QStringList recipients;
    for (std::size_t n = 0; n < s.EmailTo.size(); ++n) {
        // Disabled and blank rows are left out, and each kept address is trimmed.
        if (s.EmailToEnabled[n] && !s.EmailTo[n].trimmed().isEmpty())
            recipients << s.EmailTo[n].trimmed();
    }
    return recipients.join(u", "_s);
}

} // namespace

frmEventNoticeSettings::frmEventNoticeSettings(state::AppContext& app,
                                               AlarmMailSender sendAlarmMail, QWidget* parent)
    : SettingsWindow(app, u"frmEventNoticeSettings"_s, u"Event Notification Settings"_s, parent),
      m_sendAlarmMail(std::move(sendAlarmMail)) {
    LoadingScope loading(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeaderBand(u"Cancel"_s, true));
    layout->addWidget(buildMethodsFrame());
    layout->addWidget(buildAddressFrame());
    layout->addStretch(1);
    applyWindowColours();
    // Connected before subLoadSettings, so the load below runs through the same handlers, inside
    // the LoadingScope opened above.
    connectReactions();
    subLoadSettings();
}

int frmEventNoticeSettings::helpTopic() const {
    return app::HtmlHelpContexts::frmEventNoticeSettings;
}

QWidget* frmEventNoticeSettings::buildMethodsFrame() {
    const std::array<QString, 3> captions = {u"Immediate Mode"_s, u"Capped Mode"_s,
                                             u"Watchdog Mode"_s};
    // Index 0 is Immediate, 1 Capped and 2 Watchdog; the index is the method number readForm
    // reports.
    for (int n = 0; n < 3; ++n)
        m_chbEmailMethod[size_t(n)] =
            named<QRadioButton>(indexed("chbEmailMethod", n), captions[size_t(n)]);
    m_chbEmailMethod[0]->setToolTip(u"Email on ALL errors immedately until error is resolved"_s);
    m_chbEmailMethod[1]->setToolTip(
        u"Email same error up to 3 times or until alarm is acknowledged"_s);
    auto* options = new QHBoxLayout;
    // Shown in the order Capped, Immediate, Watchdog; the indices, and so the stored codes, do not
    // follow that order.
    for (int n : {1, 0, 2})
        options->addWidget(m_chbEmailMethod[size_t(n)]);

    m_cmbEmailDelay = named<QComboBox>(u"cmbEmailDelay"_s);
    m_cmbEmailReArm = named<QComboBox>(u"cmbEmailReArm"_s);
    auto* triggers = new QFormLayout;
    triggers->addRow(u"Time between each notice"_s, m_cmbEmailDelay);
    triggers->addRow(u"Re-arm time if error not acknowledged"_s, m_cmbEmailReArm);
    m_frmEmailTriggers = named<QGroupBox>(u"frmEmailTriggers"_s, u"Triggers"_s);
    m_frmEmailTriggers->setLayout(triggers);

    m_cmbWatchDogDelay = named<QComboBox>(u"cmbWatchDogDelay"_s);
    auto* watchdog = new QFormLayout;
    watchdog->addRow(u"Send email if clock doesn't answer any commands within this period."_s,
                     m_cmbWatchDogDelay);
    m_frmWatchdoglTrigger = named<QGroupBox>(u"frmWatchdoglTrigger"_s, u"Watchdog Timeout"_s);
    m_frmWatchdoglTrigger->setLayout(watchdog);
    m_lblWatchdogNote = named<QLabel>(u"lblWatchdogNote"_s);
    m_lblWatchdogNote->setWordWrap(true);
    // Hidden until noteWatchdogCorrection shows it; picking a watchdog entry or saving hides it
    // again.
    m_lblWatchdogNote->hide();

    auto* column = new QVBoxLayout;
    column->addLayout(options);
    column->addWidget(m_frmEmailTriggers);
    column->addWidget(m_frmWatchdoglTrigger);
    column->addWidget(m_lblWatchdogNote);
    auto* frame = named<QGroupBox>(u"frameMethods"_s, u"Notification Settings"_s);
    frame->setLayout(column);
    return frame;
}

QWidget* frmEventNoticeSettings::buildAddressFrame() {
    m_chbEmailNotificationEnable =
        named<QCheckBox>(u"chbEmailNotificationEnable"_s, u"Enable Email"_s);
    auto* grid = new QGridLayout;
    grid->addWidget(m_chbEmailNotificationEnable, 0, 0, 1, 3);
    const std::array<QString, RecipientCount> labels = {u"Primary Address:"_s, u"Alternate(1):"_s,
                                                        u"Alternate(2):"_s, u"Alternate(3):"_s,
                                                        u"Alternate(4):"_s};
    // Recipient n goes in grid row n + 1, below the enable box in row 0; the sender and server
    // rows start at row 6.
    for (int n = 0; n < RecipientCount; ++n) {
        m_txtEmailToAddress[size_t(n)] = named<QLineEdit>(indexed("txtEmailToAddress", n));
        m_chbEmailAddressEnabled[size_t(n)] =
            named<QCheckBox>(indexed("chbEmailAddressEnabled", n), u"Enabled"_s);
        grid->addWidget(new QLabel(labels[size_t(n)]), n + 1, 0);
        grid->addWidget(m_txtEmailToAddress[size_t(n)], n + 1, 1);
        grid->addWidget(m_chbEmailAddressEnabled[size_t(n)], n + 1, 2);
    }
    m_txtEmailFromAdress = named<QLineEdit>(u"txtEmailFromAdress"_s);
    m_txtEmailServerName = named<QLineEdit>(u"txtEmailServerName"_s);
    m_txtEmailServerPort = named<QLineEdit>(u"txtEmailServerPort"_s);
    grid->addWidget(new QLabel(u"From Address:"_s), 6, 0);
    grid->addWidget(m_txtEmailFromAdress, 6, 1);
    grid->addWidget(new QLabel(u"Server Name:"_s), 7, 0);
    grid->addWidget(m_txtEmailServerName, 7, 1);
    grid->addWidget(new QLabel(u"Port:"_s), 8, 0);
    grid->addWidget(m_txtEmailServerPort, 8, 1);
    auto* serverNote = named<QLabel>(
        u"lblServerNote"_s,
        u"Alarm mail goes out as plain SMTP, without login or encryption: name a relay that "
        u"accepts it, such as a mail server on this computer or the site's internal relay on "
        u"port 25."_s);
    serverNote->setWordWrap(true);
    grid->addWidget(serverNote, 9, 0, 1, 3);

    // Built the way pictureButton builds its buttons, with the Apply icon.
    auto* picture = named<QToolButton>(u"imgMessaging"_s);
    picture->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    picture->setIconSize(QSize(32, 32));
    picture->setAutoRaise(true);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setToolTip(u"Send Test Email"_s);
    auto* caption = new QLabel(u"Send Test Email"_s);
    caption->setToolTip(u"Send Test Email"_s);
    grid->addWidget(picture, 10, 0);
    grid->addWidget(caption, 10, 1);
    connect(picture, &QToolButton::clicked, this, &frmEventNoticeSettings::imgMessaging_Click);

    auto* frame = named<QGroupBox>(u"frameEmailAdresses"_s);
    frame->setLayout(grid);
    return frame;
}

void frmEventNoticeSettings::connectReactions() {
    connect(m_cmdSave, &QPushButton::clicked, this, &frmEventNoticeSettings::cmdSave_Click);
    connect(m_cmdCloseSettings, &QPushButton::clicked, this,
            &frmEventNoticeSettings::cmdCloseSettings_Click);
    // One handler shared by every plain edit below.
    const auto mark = [this] {
        markChanged();
    };
    connect(m_chbEmailNotificationEnable, &QCheckBox::toggled, this, mark);
    for (QCheckBox* box : m_chbEmailAddressEnabled)
        connect(box, &QCheckBox::toggled, this, mark);
    for (QRadioButton* option : m_chbEmailMethod)
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                chbEmailMethod_Click();
        });
    // Also fires while fillPeriods clears and refills the lists during a load.
    for (QComboBox* list : {m_cmbEmailDelay, m_cmbEmailReArm, m_cmbWatchDogDelay})
        connect(list, &QComboBox::currentIndexChanged, this, mark);
    // The note on a stored code without an entry holds until the user picks an entry.
    connect(m_cmbWatchDogDelay, &QComboBox::activated, m_lblWatchdogNote, &QLabel::hide);
    for (QLineEdit* box : m_txtEmailToAddress)
        connect(box, &QLineEdit::textEdited, this, mark);
    for (QLineEdit* box : {m_txtEmailFromAdress, m_txtEmailServerName})
        connect(box, &QLineEdit::textEdited, this, mark);
    // Parented to the window, so Qt deletes it along with the window; the port box is edited only
    // through this filter, not through textEdited.
    auto* keys = new NumberKeyFilter(this, mark);
    keys->watch(m_txtEmailServerPort);
}

void frmEventNoticeSettings::subLoadSettings() {
    LoadingScope loading(*this);
    const model::SettingsRecord& s = m_app.settings;
    tick(m_chbEmailNotificationEnable, s.EmailNotificationEnabled);
    m_txtEmailFromAdress->setText(s.EmailFrom);
    m_txtEmailServerName->setText(s.EmailServerName);
    m_txtEmailServerPort->setText(s.EmailServerPort);
    for (size_t n = 0; n < size_t(RecipientCount); ++n) {
        m_txtEmailToAddress[n]->setText(s.EmailTo[n]);
        tick(m_chbEmailAddressEnabled[n], s.EmailToEnabled[n]);
    }
    // A mode outside the three shows Immediate Mode.
    bool numeric = false;
    const int method = s.EmailNotificationMethod.trimmed().toInt(&numeric);
    // For example, "1" selects Capped, while "7", "" or "x" select Immediate.
    m_chbEmailMethod[numeric && method >= 0 && method <= 2 ? size_t(method) : 0]->setChecked(true);
    // setChecked on a button that is already checked emits no toggled, so the handler is called
    // directly to set the frames' visibility.
    chbEmailMethod_Click();
    fillPeriods(m_cmbEmailDelay, DelayEntries, s.EmailReNotifySetting);
    fillPeriods(m_cmbEmailReArm, ReArmEntries, s.EmailReArmSetting);
    // Only the watchdog list reports a mismatch; the delay and re-arm lists fall back to their
    // first entry without any note.
    if (!fillPeriods(m_cmbWatchDogDelay, WatchdogEntries, s.EmailWatchDogDelay))
        noteWatchdogCorrection(s);
}

// The settings know a watchdog code the list has no entry for ("8", 3,840 minutes) and take
// any other code as the first entry's. The list shows its first entry and Save stores that:
// the window says so, with the period the stored code gives now, and opens changed so that
// Save is offered.
void frmEventNoticeSettings::noteWatchdogCorrection(const model::SettingsRecord& s) {
    const QString stored = s.EmailWatchDogDelay.trimmed();
    // With no stored code there is no note, and the window does not open changed.
    if (stored.isEmpty())
        return;
    // Both %3 markers take the current entry's text, because arg replaces every marker of the
    // lowest number.
    m_lblWatchdogNote->setText(
        u"The stored watchdog code %1 (%2 minutes) has no entry in the list: it shows \"%3\", "
        u"and Save stores \"%3\"."_s.arg(stored)
            .arg(s.EmailWatchDogMinutes)
            .arg(m_cmbWatchDogDelay->currentText()));
    m_lblWatchdogNote->show();
    openChanged();
}

void frmEventNoticeSettings::chbEmailMethod_Click() {
    // The Triggers box shows only for Capped and the Watchdog box only for Watchdog; Immediate
    // shows neither.
    markChanged();
    m_frmEmailTriggers->setVisible(m_chbEmailMethod[1]->isChecked());
    m_frmWatchdoglTrigger->setVisible(m_chbEmailMethod[2]->isChecked());
}

settings_tools::NoticeForm frmEventNoticeSettings::readForm() const {
    settings_tools::NoticeForm form;
    form.enabled = m_chbEmailNotificationEnable->isChecked();
    for (int n = 0; n < 3; ++n)
        if (m_chbEmailMethod[size_t(n)]->isChecked())
            form.method = n;
    for (size_t n = 0; n < size_t(RecipientCount); ++n) {
        form.to[n] = m_txtEmailToAddress[n]->text();
        form.toEnabled[n] = m_chbEmailAddressEnabled[n]->isChecked();
    }
    form.from = m_txtEmailFromAdress->text();
    form.server = m_txtEmailServerName->text();
    form.port = m_txtEmailServerPort->text();
    // Saves the list index as the code, the reverse of fillPeriods; for example, "30min" is saved
    // as "3".
    form.reNotify = QString::number(m_cmbEmailDelay->currentIndex());
    form.reArm = QString::number(m_cmbEmailReArm->currentIndex());
    form.watchdog = QString::number(m_cmbWatchDogDelay->currentIndex());
    return form;
}

// Runs the rules into `s`; a failing rule focuses its control and shows its message.
std::optional<settings_tools::NoticeFailure>
frmEventNoticeSettings::validateInto(model::SettingsRecord& s) {
    auto failure = settings_tools::validateNoticeSettings(readForm(), s);
    if (failure) {
        // focusControl is an objectName, which named() sets on each control; if no control has
        // that name, the message is shown without moving the focus.
        if (auto* control = findChild<QWidget*>(failure->focusControl))
            control->setFocus();
        m_app.reporter.subMsgCritical(failure->message, u"Save"_s);
    }
    return failure;
}

void frmEventNoticeSettings::cmdSave_Click() {
    if (!saveSettings())
        return;
    // Done only after a successful save; the stored watchdog code now matches an entry, so the
    // note goes away.
    m_cmdSave->setEnabled(false);
    m_lblWatchdogNote->hide();
}

// The rules run on a copy first, so a refused save leaves the live settings as they were.
bool frmEventNoticeSettings::saveSettings() {
    model::SettingsRecord copy = m_app.settings;
    if (validateInto(copy))
        return false;
    // Only the notice fields move into the live settings; the save succeeds or fails with
    // writeLiveSettings.
    return writeLiveSettings([&] { settings_tools::copyNoticeFields(copy, m_app.settings); });
}

// The test mail goes out with the values on screen; the live settings get them only for the
// send and are put back afterwards, so an unsaved edit never reaches the file through a later
// save of another window. The person who pressed the button learns the outcome here: the audit
// log may be off.
void frmEventNoticeSettings::imgMessaging_Click() {
    model::SettingsRecord screen = m_app.settings;
    // A copy gets the screen's values; if the rules refuse it, validateInto has already shown why
    // and no mail goes out.
    if (validateInto(screen))
        return;
    QString failure;
    if (sendTestMail(screen, failure))
        platform::dialogs().messageBox(u"Test mail sent to "_s + enabledRecipients(screen),
                                       Style::OkOnly | Style::Information, TestMailTitle);
    else
        platform::dialogs().messageBox(u"Test mail not sent: "_s + failure,
                                       Style::OkOnly | Style::Exclamation, TestMailTitle);
}

bool frmEventNoticeSettings::sendTestMail(const model::SettingsRecord& screen, QString& failure) {
    // With no sender injected, the failure is both logged and shown to the user.
    if (!m_sendAlarmMail) {
        failure = u"The alarm mail service is not available"_s;
        m_app.reporter.subReportError(false, u"frmEventNoticeSettings"_s, u"imgMessaging_Click"_s,
                                      QString(), 0, failure);
        return false;
    }
    // The test swaps the live notice settings for the screen's while its mail waits: never
    // inside another run or worker step, which would send with them.
    if (m_app.runGate.refusesStart()) {
        failure = u"other work is under way; try again once it has ended"_s;
        return false;
    }
    // The hold lasts to the end of the function, so no run can start while the live settings carry
    // the screen's values.
    const state::RunGate::Hold hold(m_app.runGate);
    // The whole record is kept, but only its notice fields are written back afterwards.
    const model::SettingsRecord previous = m_app.settings;
    settings_tools::copyNoticeFields(screen, m_app.settings);
    // The test is only a test: an alarm under way keeps its texts for its next mail.
    const bool delivered =
        m_sendAlarmMail(settings_tools::testMailSubject(),
                        settings_tools::testMailBody(platform::Clock::now()), failure);
    // Put back whether or not the mail was delivered.
    settings_tools::copyNoticeFields(previous, m_app.settings);
    return delivered;
}

} // namespace kl::windows::schedule_settings
