/*
 * Builds the settings hub: a header band with Close above a grid of tiles, each a bold captioned
 * frame holding one picture button that asks the HubWindowStarter to open that tile's window over
 * the hub. After the tiles exist, some are hidden from m_app.settings and the build switches,
 * looked up again by their frame names. psubFormInit must run after construction so Close can
 * signal the dashboard's selection object before unloading. Close may then start the re-sync
 * progress wait.
 */
#include "windows/app_settings/frmMaintenance.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/clsSelection.h"
#include "app/help_topics.h"
#include "model/build_switches.h"
#include "platform/clock.h"
#include "state/app_context.h"
#include "windows/colours.h"
#include "windows/frmInvisible.h"

namespace kl::windows::app_settings {

using namespace Qt::StringLiterals;

frmMaintenance::frmMaintenance(state::AppContext& app, HubWindowStarter& starter, QWidget* parent)
    : SettingsWindow(app, u"frmMaintenance"_s, u"Settings"_s, parent), m_starter(starter) {
    LoadingScope loading(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeaderBand(u"Close"_s, false));
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    layout->addStretch(1);

    // Tiles sit by row and column: column 0 holds application, clocks and factory tools; column 1
    // repeat mode, audit logs, notifications and the wizard in row 3; column 2 time zones, users
    // and regions. The frame names given here are what the findChild calls below look up, so
    // renaming one here must be matched there.
    addTile(grid, 0, 0, u"frameAppSettings"_s, u"Application"_s, u"imgSettings"_s,
            u"Edit Application Settings"_s, HubTile::ApplicationSettings);
    addTile(grid, 1, 0, u"frameClockSettings"_s, u"Time Clocks"_s, u"imgClockSettings"_s,
            u"Add/Edit/Delete Time Clocks"_s, HubTile::TimeClockSettings);
    addTile(grid, 2, 0, u"frameFactory"_s, u"Factory Tools"_s, u"imgFactoryTools"_s,
            u"Communicate to the timeclocks"_s, HubTile::FactoryTools);
    addTile(grid, 0, 1, u"frameRepeatSettings"_s, u"Repeat Mode"_s, u"imgRepeatSettings"_s,
            u"Used for configuring repeat commands"_s, HubTile::RepeatSettings);
    addTile(grid, 1, 1, u"frameAuditLog"_s, u"Audit Logs"_s, u"imgAudit"_s, u"Opens audit log"_s,
            HubTile::LogSettings);
    addTile(grid, 2, 1, u"frameEmail"_s, u"Event Notifications"_s, u"imgEventSettings"_s,
            u"Event Notification Settings (Email/SNMP/SMS)"_s, HubTile::EmailSettings);
    addTile(grid, 3, 1, u"frameWizard"_s, u"Wizard Setup"_s, u"cmdWizard"_s,
            u"Communicate to the timeclocks"_s, HubTile::Wizard);
    addTile(grid, 0, 2, u"frameTimezoneSettings"_s, u"Time Zones"_s, u"imgTimeZones"_s,
            u"Sets time zone information for daylight savings"_s, HubTile::TimeZoneSettings);
    addTile(grid, 1, 2, u"frameEmployees"_s, u"Users"_s, u"imgEmployees"_s,
            u"Used for Employee information"_s, HubTile::EmployeeSettings);
    addTile(grid, 2, 2, u"frameRegions"_s, u"Region Mapping"_s, u"imgRegions"_s,
            u"Used for Employee information"_s, HubTile::RegionSettings);

    connect(m_cmdCloseSettings, &QPushButton::clicked, this,
            &frmMaintenance::cmdCloseSettings_Click);
    applyWindowColours();
    // Only writes the "begin subLoadSettings()" audit line; the visibility below reads
    // m_app.settings directly.
    subLoadSettings();
    const model::SettingsRecord& s = m_app.settings;
    // The mail tile stays whether mail is on or off: its window is the only place to switch
    // the mail back on.
    findChild<QWidget*>(u"frameRegions"_s)->setVisible(s.RegionMappingEnabled);
    // The factory tile shows only in builds where the FactoryTester switch is on.
    findChild<QWidget*>(u"frameFactory"_s)->setVisible(model::BuildSwitches::FactoryTester);
    // The wizard has its own way in from the dashboard; its tile stays hidden.
    findChild<QWidget*>(u"frameWizard"_s)->setVisible(false);
}

void frmMaintenance::addTile(QGridLayout* grid, int row, int column, const QString& frameName,
                             const QString& caption, const QString& pictureName,
                             const QString& toolTip, HubTile tile) {
    auto* frame = new QGroupBox(caption, this);
    frame->setObjectName(frameName);
    QFont bold = frame->font();
    bold.setBold(true);
    frame->setFont(bold);
    // Every tile frame takes the background colour of lblFormContenceColour from frmInvisible.
    setBackColour(frame, frmInvisible::get().lblFormContenceColour.back);
    auto* picture = new QToolButton(frame);
    picture->setObjectName(pictureName);
    // Every tile gets the same standard icon; pictureName only becomes the button's object name.
    picture->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    picture->setIconSize(QSize(48, 48));
    picture->setAutoRaise(true);
    picture->setCursor(Qt::PointingHandCursor);
    picture->setToolTip(toolTip);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    grid->addWidget(frame, row, column);
    // The tile is captured by value, so each button opens its own window.
    connect(picture, &QToolButton::clicked, this, [this, tile] { openTile(tile); });
}

void frmMaintenance::psubFormInit(QWidget* caller, app::clsSelection* selection) {
    // The selection is held in a QPointer, so if that object is destroyed first the pointer reads
    // null and Close skips the signal.
    SettingsWindow::psubFormInit(caller);
    m_selectionCallback = selection;
}

void frmMaintenance::subLoadSettings() {
    m_app.log.subWriteLog(u"General Logs"_s, u"Audit_"_s, u"begin subLoadSettings()"_s);
}

void frmMaintenance::openTile(HubTile tile) {
    // Each wizard opening makes a fresh selection object, destroying any earlier one;
    // WizardSelection hands it out.
    if (tile == HubTile::Wizard)
        m_wizardSelection = std::make_unique<app::clsSelection>();
    m_starter.startWindow(tile, this);
}

// The dashboard takes back control before the hub goes, so its lists are rebuilt from the
// stored settings by the time it shows again.
void frmMaintenance::cmdCloseSettings_Click() {
    // A second Close, while the first is still unloading, does nothing.
    if (m_closing)
        return;
    m_closing = true;
    if (m_selectionCallback)
        m_selectionCallback->psubSelMade(true, 0, QString(), QString());
    Form_Unload();
    // When now has reached ResyncHoldTime, unloading is all. Otherwise the re-sync is flagged and
    // the small progress window started. For example, with the hold time 30 s after the last reply
    // and Close 10 s after it, now is before the hold time and the wait starts.
    if (platform::Clock::now() >= m_app.run.ResyncHoldTime)
        return;
    m_app.settings.ResyncPending = true;
    m_app.progressWindow().subFormStartProgress(u"Time Clock Re-sync"_s, u"Please wait...."_s,
                                                QString(), true, false, u"SMALL"_s);
}

int frmMaintenance::helpTopic() const {
    return app::HtmlHelpContexts::frmMaintenance;
}

} // namespace kl::windows::app_settings
