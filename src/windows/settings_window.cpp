/*
 * Implements the shared base of the settings windows. A subclass first calls buildHeaderBand,
 * which creates the Save button that markChanged and psubFormInit enable, and then fills itself
 * inside a LoadingScope. psubFormInit puts the window in the open-form register once and remembers
 * the caller. Cancel goes through cmdCloseSettings_Click, and a subclass's save goes through
 * writeLiveSettings, which puts the live settings back when the ini write fails. Every way out
 * ends in Form_Unload, which undoes the registration, shows the caller again and lets Qt delete
 * the window.
 */
#include "windows/settings_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/help_topics.h"
#include "platform/dialogs.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "windows/colours.h"
#include "windows/controls_held.h"
#include "windows/frmInvisible.h"
#include "windows/help_window.h"

namespace kl::windows {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

SettingsWindow::SettingsWindow(state::AppContext& app, const QString& windowName,
                               const QString& caption, QWidget* parent)
    : QWidget(parent), m_app(app), m_windowName(windowName), m_caption(caption) {
    setObjectName(windowName);
    setWindowTitle(caption);
    // The lambda defers the virtual helpTopic call until F1 is pressed, when the derived window is
    // complete; calling it here in the constructor would reach the pure virtual.
    addHelpKey(this, [this] { showHelp(); });
}

// Keeping the previous value lets scopes nest: an inner fill inside a constructor's scope restores
// true, not false. Only the outermost scope's destructor clears the flag.
SettingsWindow::LoadingScope::LoadingScope(SettingsWindow& window)
    : m_flag(window.m_loading), m_previous(window.m_loading) {
    m_flag = true;
}

SettingsWindow::LoadingScope::~LoadingScope() {
    m_flag = m_previous;
}

void SettingsWindow::psubFormInit(QWidget* caller) {
    LoadingScope loading(*this);
    m_selMade = false;
    // A fill that called openChanged() leaves the window changed from the start. This is set
    // directly because markChanged would ignore it while loading.
    m_changed = m_openChanged;
    if (m_changed && m_cmdSave)
        m_cmdSave->setEnabled(true);
    // Guarded, so a second psubFormInit registers nothing twice. It still replaces the caller.
    if (!m_registered)
        m_app.openForms.subFormLoaded(m_windowName, m_caption, this);
    m_registered = true;
    m_caller = caller;
}

QWidget* SettingsWindow::buildHeaderBand(const QString& cancelCaption, bool withSave,
                                         HelpButton help) {
    auto* band = new QFrame(this);
    band->setObjectName(u"frameMain"_s);
    m_lblHeading = new QLabel(m_caption, band);
    m_lblHeading->setObjectName(u"lblHeading"_s);
    QFont font(u"Verdana"_s);
    font.setBold(true);
    font.setPointSizeF(15.75);
    m_lblHeading->setFont(font);
    m_lblHeading->setAutoFillBackground(true);
    m_cmdCloseSettings = new QPushButton(cancelCaption, band);
    m_cmdCloseSettings->setObjectName(u"cmdCloseSettings"_s);
    m_cmdCloseSettings->setToolTip(u"Cancel"_s);
    subDrawButton(m_cmdCloseSettings, u"StdButton"_s);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lblHeading, 1);
    if (help == HelpButton::InBand) {
        QPushButton* help = newHelpButton(band);
        connect(help, &QPushButton::clicked, this, &SettingsWindow::showHelp);
        layout->addWidget(help);
    }
    layout->addWidget(m_cmdCloseSettings);
    if (withSave) {
        m_cmdSave = new QPushButton(u"Save"_s, band);
        m_cmdSave->setObjectName(u"cmdSave"_s);
        // Save stays disabled until markChanged, or an opening in the changed state, enables it.
        m_cmdSave->setEnabled(false);
        subDrawButton(m_cmdSave, u"StdGreenButton"_s);
        layout->addWidget(m_cmdSave);
    }
    return band;
}

void SettingsWindow::applyWindowColours() {
    const frmInvisible& style = frmInvisible::get();
    setBackColour(this, style.lblFormBackgroundColour.back);
    // The band is found by its object name, so its colour applies only after buildHeaderBand; a
    // window without a band gets only its own background.
    if (auto* band = findChild<QWidget*>(u"frameMain"_s))
        setBackColour(band, style.lblFormContenceColour.back);
    if (!m_lblHeading)
        return;
    QPalette palette = m_lblHeading->palette();
    palette.setColor(QPalette::Window, style.lblFormSubHeadingColour.back);
    palette.setColor(QPalette::WindowText, style.lblFormSubHeadingColour.fore);
    m_lblHeading->setPalette(palette);
}

void SettingsWindow::markChanged() {
    if (m_loading)
        return;
    m_changed = true;
    if (m_cmdSave)
        m_cmdSave->setEnabled(true);
}

void SettingsWindow::clearChanged() {
    m_changed = false;
}

// The save lets events run while it writes and reads back: the window is held meanwhile, so a
// second Save cannot write the file inside the first.
bool SettingsWindow::writeLiveSettings(const std::function<void()>& store) {
    const ControlsHeld held(*this);
    // Both records are copied before store() runs because store may change either one, and a
    // failed write must restore both.
    const model::SettingsRecord previous = m_app.settings;
    const model::ExtDbSettingsRecord previousExtDb = m_app.ExtDbSettings;
    store();
    if (!settings::subWriteIniAndReadBackIn(m_app)) {
        m_app.settings = previous;
        m_app.ExtDbSettings = previousExtDb;
        m_app.reporter.subMsgCritical(u"The settings were not saved: KVDClock.ini could not be "
                                      u"written. The audit log tells why."_s,
                                      u"Save"_s);
        return false;
    }
    clearChanged();
    return true;
}

void SettingsWindow::cmdCloseSettings_Click() {
    if (!m_changed) {
        closingSaved();
        Form_Unload();
        return;
    }
    const platform::MsgBoxAnswer answer = platform::dialogs().messageBox(
        u"Save changed settings?"_s, Style::YesNoCancel | Style::Question | Style::DefaultButton2,
        saveQuestionTitle());
    // Cancel, or a Yes whose save was refused, falls through and leaves the window open with its
    // edits. closingSaved runs only on the paths where nothing is left unsaved.
    if (answer == platform::MsgBoxAnswer::No) {
        m_changed = false;
        Form_Unload();
    } else if (answer == platform::MsgBoxAnswer::Yes && saveSettings()) {
        closingSaved();
        Form_Unload();
    }
}

QString SettingsWindow::saveQuestionTitle() const {
    return windowTitle();
}

void SettingsWindow::showHelp() {
    app::subShowHelpTopic(m_app, helpTopic(), objectName());
}

void SettingsWindow::Form_Unload() {
    // formUnloading runs while the window is still visible and registered. The register is left
    // only if the window entered it, and the flag is cleared so a repeated unload cannot leave it
    // twice.
    formUnloading();
    hide();
    if (m_caller)
        m_caller->show();
    if (m_registered)
        m_app.openForms.subFormUnloaded();
    m_registered = false;
    // Emitted before deleteLater, so receivers can still use the window; deletion waits for the
    // event loop.
    emit unloaded();
    deleteLater();
}

} // namespace kl::windows
