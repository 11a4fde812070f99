/*
 * Builds the Audit Logs window from three group boxes, fills them from the live settings and the
 * external-database settings, and turns Save into validation and a write of both records. Checkbox
 * toggles, arrow clicks and accepted number keys all call markChanged, and cmdSave_Click checks
 * settingsChanged before it saves anything. Each pair of picture buttons acts on one log folder
 * and then refreshes that folder's status label, which subLoadSettings also fills at load. trace
 * writes a "begin name()" line to the general audit log on load, validation, save, close and
 * unload.
 */
#include "windows/schedule_settings/frmLogSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/help_topics.h"
#include "base/log_writer.h"
#include "platform/dialogs.h"
#include "platform/process_start.h"
#include "platform/program_folder.h"
#include "state/app_context.h"
#include "windows/schedule_settings/form_helpers.h"

namespace kl::windows::schedule_settings {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

namespace {

// The window's name for the base class, and the module given in every error report from this
// window.
const QString Module = u"frmLogSettings"_s;

// The words the clear questions and the result use for a folder.
QString logsWord(const QString& folderName) {
    // Any folder name other than base::GeneralLogsFolder gets the database wording, so only the
    // two folders used here map correctly.
    return folderName == base::GeneralLogsFolder ? u"General Audit Logs"_s
                                                 : u"External DataBase Audit Logs"_s;
}

} // namespace

frmLogSettings::frmLogSettings(state::AppContext& app, QWidget* parent)
    : SettingsWindow(app, Module, u"Audit Logs"_s, parent) {
    // Held for the whole construction, so building and filling the widgets both happen inside a
    // loading scope; subLoadSettings still opens its own, because it runs on its own elsewhere
    // too.
    LoadingScope loading(*this);
    trace(u"Form_Load"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeaderBand(u"Cancel"_s, true));
    m_cmdSave->setToolTip(u"Save"_s);
    layout->addWidget(buildCleanupFrame());
    layout->addWidget(buildGeneralFrame());
    layout->addWidget(buildDataBaseFrame());
    layout->addStretch(1);
    applyWindowColours();
    // The order matters: the reactions need every widget built, and filling from settings comes
    // last so the boxes exist and the status labels can be set.
    connectReactions();
    subLoadSettings();
}

int frmLogSettings::helpTopic() const {
    return app::HtmlHelpContexts::frmLogSettings;
}

platform::DesktopHelper frmLogSettings::viewerProgram() {
    // An unset variable and an empty one both fall back to xdg-open; each result carries a hint
    // text that matches where the program came from.
    const QString chosen = qEnvironmentVariable("KESTRELINK_LOG_VIEWER");
    if (!chosen.isEmpty())
        return {chosen, u"It is named by KESTRELINK_LOG_VIEWER; correct that or unset it."_s};
    return {u"xdg-open"_s,
            u"It opens the log in the desktop's text viewer. Install it with: "
            u"sudo apt-get install xdg-utils"_s,
            true};
}

QLineEdit* frmLogSettings::numberBox(const QString& name, const QString& arrowsName,
                                     int defaultValue, QLayout* into) {
    // Makes the text box and a separate container of up and down arrows, adds both to `into` and
    // returns the box. Each arrow marks the window changed and replaces the text with
    // settings_tools::stepLogBox of the current text, defaultValue and direction, so how empty or
    // odd text steps is that function's rule. The arrows are named arrowsName plus Up or Down,
    // e.g. udCleanDaysUp.
    auto* box = named<QLineEdit>(name);
    // Three characters, so at most 999 when only digits are typed.
    box->setMaxLength(3);
    auto* arrows = named<QWidget>(arrowsName);
    auto* column = new QVBoxLayout(arrows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const bool up : {true, false}) {
        auto* arrow = named<QToolButton>(arrowsName + (up ? u"Up"_s : u"Down"_s));
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        column->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, box, defaultValue, up] {
            markChanged();
            box->setText(settings_tools::stepLogBox(box->text(), defaultValue, up));
        });
    }
    into->addWidget(box);
    into->addWidget(arrows);
    return box;
}

QWidget* frmLogSettings::buildCleanupFrame() {
    m_chbMaintenanceOnExit =
        named<QCheckBox>(u"chbMaintenanceOnExit"_s, u"Enable Log File Maintenance"_s);
    auto* days = new QHBoxLayout;
    days->addWidget(new QLabel(u"Delete any files older than"_s));
    // 30 and 100 (below) are the values the arrows step from through stepLogBox, not limits the
    // box enforces.
    m_txtCleanDays = numberBox(u"txtCleanDays"_s, u"udCleanDays"_s, 30, days);
    days->addWidget(new QLabel(u"days"_s));
    days->addStretch(1);
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(u"and restrict application logging size to"_s));
    m_txtMaxLogSize = numberBox(u"txtMaxLogSize"_s, u"udMaxLogSize"_s, 100, size);
    size->addWidget(new QLabel(u"MB"_s));
    size->addStretch(1);
    auto* column = new QVBoxLayout;
    column->addWidget(m_chbMaintenanceOnExit);
    column->addLayout(days);
    column->addLayout(size);
    auto* frame = named<QGroupBox>(u"frameLogsCleanup"_s, u"Audit Log File Maintenance"_s);
    frame->setLayout(column);
    return frame;
}

QToolButton* frmLogSettings::pictureButton(const QString& name, const QString& toolTip,
                                           const QString& caption, QLayout* into) {
    // `into` is cast to QBoxLayout, so callers must pass a box layout; both frames pass their
    // QHBoxLayout row. Each picture sits centred above its own caption.
    QToolButton* picture = windows::schedule_settings::pictureButton(
        name, QStyle::SP_FileDialogContentsView, style(), toolTip);
    auto* column = new QVBoxLayout;
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addWidget(new QLabel(caption), 0, Qt::AlignHCenter);
    static_cast<QBoxLayout*>(into)->addLayout(column);
    return picture;
}

QWidget* frmLogSettings::buildGeneralFrame() {
    m_chbLogGeneralEnabled = named<QCheckBox>(u"chbLogGeneralEnabled"_s, u"Enable Logging"_s);
    m_chbLogGeneralApplication =
        named<QCheckBox>(u"chbLogGeneralApplication"_s, u"Log Application Progress"_s);
    m_chbLogGeneralErrors = named<QCheckBox>(u"chbLogGeneralErrors"_s, u"Log Application Errors"_s);
    auto* row = new QHBoxLayout;
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(m_chbLogGeneralEnabled);
    boxes->addWidget(m_chbLogGeneralApplication);
    boxes->addWidget(m_chbLogGeneralErrors);
    row->addLayout(boxes, 1);
    QToolButton* view = pictureButton(u"imgAudit"_s, u"Opens General Audit Logs"_s,
                                      u"Open General Audit Logs"_s, row);
    QToolButton* clear = pictureButton(u"imgAuditClear"_s, u"Clears ALL General Audit Logs"_s,
                                       u"Clear ALL General Audit Logs"_s, row);
    m_lblCurrentGeneralLogInfo = named<QLabel>(u"lblCurrentGeneralLogInfo"_s);
    // Each button is bound to its folder and its status label here, so the view and clear handlers
    // need no lookup of which frame was clicked.
    connect(view, &QToolButton::clicked, this, [this] { viewLog(base::GeneralLogsFolder); });
    connect(clear, &QToolButton::clicked, this,
            [this] { clearLogs(base::GeneralLogsFolder, m_lblCurrentGeneralLogInfo); });
    auto* column = new QVBoxLayout;
    column->addLayout(row);
    column->addWidget(m_lblCurrentGeneralLogInfo);
    auto* frame = named<QGroupBox>(u"frameGeneralLogs"_s, u"General Application Logging"_s);
    frame->setLayout(column);
    return frame;
}

QWidget* frmLogSettings::buildDataBaseFrame() {
    m_chbLogDataBaseEnabled = named<QCheckBox>(u"chbLogDataBaseEnabled"_s, u"Enable Logging"_s);
    m_chbLogDataBaseApplication =
        named<QCheckBox>(u"chbLogDataBaseApplication"_s, u"Log Application Progress"_s);
    m_chbLogDataBaseTransactions =
        named<QCheckBox>(u"chbLogDataBaseTransactions"_s, u"Log Transactions"_s);
    auto* row = new QHBoxLayout;
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(m_chbLogDataBaseEnabled);
    boxes->addWidget(m_chbLogDataBaseApplication);
    boxes->addWidget(m_chbLogDataBaseTransactions);
    row->addLayout(boxes, 1);
    QToolButton* view = pictureButton(u"Image1"_s, u"Opens External DataBase Logs"_s,
                                      u"Open DataBase Audit Logs"_s, row);
    QToolButton* clear =
        pictureButton(u"imgDataBaseLogsClear"_s, u"Clears ALL DataBase Audit Logs"_s,
                      u"Clear ALL DataBase Audit Logs"_s, row);
    m_lblCurrentExternalDataBaseLogInfo = named<QLabel>(u"lblCurrentExternalDataBaseLogInfo"_s);
    connect(view, &QToolButton::clicked, this, [this] { viewLog(base::ExternalDbLogsFolder); });
    connect(clear, &QToolButton::clicked, this,
            [this] { clearLogs(base::ExternalDbLogsFolder, m_lblCurrentExternalDataBaseLogInfo); });
    auto* column = new QVBoxLayout;
    column->addLayout(row);
    column->addWidget(m_lblCurrentExternalDataBaseLogInfo);
    // Kept as a member so subLoadSettings can hide the whole frame when the external database is
    // off.
    m_frameDataBase =
        named<QGroupBox>(u"frameDataBase"_s, u"External DataBase Interface Logging"_s);
    m_frameDataBase->setLayout(column);
    return m_frameDataBase;
}

void frmLogSettings::connectReactions() {
    connect(m_cmdSave, &QPushButton::clicked, this, &frmLogSettings::cmdSave_Click);
    // Close goes through closeClicked only so the close is traced before the shared base handler
    // runs.
    connect(m_cmdCloseSettings, &QPushButton::clicked, this, &frmLogSettings::closeClicked);
    // Every checkbox toggle marks the window changed, including the database ones while their
    // frame is hidden.
    for (QCheckBox* box :
         {m_chbMaintenanceOnExit, m_chbLogGeneralEnabled, m_chbLogGeneralApplication,
          m_chbLogGeneralErrors, m_chbLogDataBaseEnabled, m_chbLogDataBaseApplication,
          m_chbLogDataBaseTransactions})
        connect(box, &QCheckBox::toggled, this, [this] { markChanged(); });
    // The two number boxes mark the window changed through this key filter rather than through
    // text signals.
    auto* keys = new NumberKeyFilter(this, [this] { markChanged(); });
    keys->watch(m_txtCleanDays);
    keys->watch(m_txtMaxLogSize);
}

void frmLogSettings::trace(const QString& procedure) {
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                          u"begin "_s + procedure + u"()"_s);
}

void frmLogSettings::subLoadSettings() {
    LoadingScope loading(*this);
    trace(u"subLoadSettings"_s);
    const model::SettingsRecord& s = m_app.settings;
    const model::ExtDbSettingsRecord& e = m_app.ExtDbSettings;
    // Numbers are shown as decimal text, the form readForm later passes to validation unchanged.
    m_txtCleanDays->setText(QString::number(s.CleanupOlderThanDays));
    m_txtMaxLogSize->setText(QString::number(s.MaxLogSize));
    tick(m_chbLogGeneralEnabled, s.AuditLogEnabled);
    tick(m_chbLogGeneralApplication, s.LogGeneralApplication);
    tick(m_chbLogGeneralErrors, s.LogGeneralErrors);
    tick(m_chbMaintenanceOnExit, s.MaintenanceOnExit);
    tick(m_chbLogDataBaseEnabled, e.DBAppLogEnabled);
    tick(m_chbLogDataBaseApplication, e.LogDataBaseApplication);
    tick(m_chbLogDataBaseTransactions, e.LogDataBaseTransactions);
    // Only the frame's visibility depends on the external database; its checkboxes are loaded
    // either way, so a save reads them back as stored.
    m_frameDataBase->setVisible(e.Enabled);
    showFolderStatus(base::GeneralLogsFolder, m_lblCurrentGeneralLogInfo);
    showFolderStatus(base::ExternalDbLogsFolder, m_lblCurrentExternalDataBaseLogInfo);
}

void frmLogSettings::showFolderStatus(const QString& folderName, QLabel* label) {
    const std::optional<QString> status =
        settings_tools::logFolderStatus(settings_tools::logFolderPath(folderName));
    // No status means the folder could not be listed; the failure is reported and the label shows
    // UNKNOWN rather than keeping an older text.
    if (!status) {
        m_app.reporter.subReportError(
            false, Module, u"subShowLogFolderStatus"_s, QString(), 0,
            u"The log folder \"%1\" could not be listed"_s.arg(folderName));
        label->setText(u"Status: UNKNOWN"_s);
        return;
    }
    label->setText(*status);
}

// The viewer gets the chosen path as its one argument; no shell reads it.
void frmLogSettings::viewLog(const QString& folderName) {
    // The filter uses description|pattern pairs and the dialog opens in the folder's log path.
    const std::optional<QString> chosen = platform::dialogs().openFile(
        {u"Log Files"_s, u"Log files (*.Log)|*.Log|Text Files (*.Txt)|*.txt|All files (*.*)|*.*"_s,
         settings_tools::logFolderPath(folderName)});
    // A cancelled dialog and an empty path are both treated as no choice, and nothing is started.
    if (!chosen || chosen->isEmpty())
        return;
    QString failure;
    // The chosen file is passed as a list element, and a start failure is reported with the reason
    // blnStartDesktopHelper gives.
    if (!platform::blnStartDesktopHelper(viewerProgram(), {*chosen}, platform::programFolder(),
                                         u"Log Files"_s, failure))
        m_app.reporter.subReportError(false, Module, u"viewLog"_s, QString(), 0,
                                      u"The log viewer could not be started: "_s + failure);
}

void frmLogSettings::clearLogs(const QString& folderName, QLabel* label) {
    const QString logs = logsWord(folderName);
    platform::Dialogs& dialogs = platform::dialogs();
    // Deletion needs Yes to both questions; No or Cancel on either skips straight to the status
    // refresh at the end.
    if (dialogs.messageBox(u"Delete ALL %1?"_s.arg(logs), Style::YesNoCancel | Style::Question,
                           u"Delete Log Files"_s) == platform::MsgBoxAnswer::Yes &&
        dialogs.messageBox(u"ALL %1 are about to be deleted\r\nAre you sure you want to "
                           u"continue?"_s.arg(logs),
                           Style::YesNoCancel | Style::Critical,
                           u"Confirm Delete Log Files"_s) == platform::MsgBoxAnswer::Yes) {
        QString failure;
        // On failure some files may already be gone, so the reason is reported and shown, the
        // status is refreshed, and the early return keeps the success box from appearing.
        if (!settings_tools::clearLogFolder(settings_tools::logFolderPath(folderName), failure)) {
            m_app.reporter.subReportError(false, Module, u"clearLogs"_s, QString(), 0, failure);
            dialogs.messageBox(u"%1 were not all deleted: %2"_s.arg(logs, failure),
                               Style::OkOnly | Style::Exclamation, u"Delete Log Files"_s);
            showFolderStatus(folderName, label);
            return;
        }
        dialogs.messageBox(u"%1 deleted"_s.arg(logs), Style::OkOnly, u"Log Files Deleted"_s);
    }
    // Reached after a declined question or a full deletion, so the label matches the folder in
    // every outcome.
    showFolderStatus(folderName, label);
}

settings_tools::LogForm frmLogSettings::readForm() const {
    settings_tools::LogForm form;
    form.maintenanceOnExit = m_chbMaintenanceOnExit->isChecked();
    form.auditLogEnabled = m_chbLogGeneralEnabled->isChecked();
    form.logGeneralErrors = m_chbLogGeneralErrors->isChecked();
    form.logGeneralApplication = m_chbLogGeneralApplication->isChecked();
    form.dbAppLogEnabled = m_chbLogDataBaseEnabled->isChecked();
    form.logDataBaseApplication = m_chbLogDataBaseApplication->isChecked();
    form.logDataBaseTransactions = m_chbLogDataBaseTransactions->isChecked();
    // Both numbers go as raw text, so empty or non-numeric entries are judged by
    // validateLogSettings, which also names the control to focus.
    form.cleanDays = m_txtCleanDays->text();
    form.maxLogSize = m_txtMaxLogSize->text();
    return form;
}

void frmLogSettings::cmdSave_Click() {
    trace(u"cmdSave_Click"_s);
    // With nothing changed Save does nothing: no validation, and the window stays open. Only a
    // successful save closes it.
    if (settingsChanged() && saveSettings())
        Form_Unload();
}

void frmLogSettings::closeClicked() {
    trace(u"cmdClose_Click"_s);
    cmdCloseSettings_Click();
}

void frmLogSettings::formUnloading() {
    trace(u"Form_Unload"_s);
}

// The rules run on copies first, so a refused save leaves the live settings as they were.
bool frmLogSettings::saveSettings() {
    trace(u"subValidateData"_s);
    const settings_tools::LogForm form = readForm();
    model::SettingsRecord copy = m_app.settings;
    model::ExtDbSettingsRecord extDbCopy = m_app.ExtDbSettings;
    // focusControl is an object name looked up among the window's children; when no child has that
    // name the focus stays where it was.
    if (const auto failure = settings_tools::validateLogSettings(form, copy, extDbCopy)) {
        if (auto* control = findChild<QWidget*>(failure->focusControl))
            control->setFocus();
        m_app.reporter.subMsgCritical(failure->message, u"Save"_s);
        return false;
    }
    // This note is shown as a critical message but does not stop the save.
    if (settings_tools::maintenanceNeedsDailySlot(copy))
        m_app.reporter.subMsgCritical(
            u"Note: Audit log maintenance requires a repeat mode daily events time to be set!"_s,
            u"Save"_s);
    // The same rules now run on the live records; their result is not checked because identical
    // input has just passed on the copies. When the write fails, Save stays enabled and the window
    // stays open.
    if (!writeLiveSettings([&] {
            settings_tools::validateLogSettings(form, m_app.settings, m_app.ExtDbSettings);
        }))
        return false;
    // Disabled only after a successful write, so a failed save can be retried.
    m_cmdSave->setEnabled(false);
    return true;
}

} // namespace kl::windows::schedule_settings
