/*
 * Edits the local time zone and the daylight-saving profiles of the time-zone table. The combo box
 * and the profile list are filled in the same sorted order, and each entry carries its table
 * position as data. Picking a profile shows its daylight flag, season dates and a UTC marker on
 * the map, and records it in m_shownProfile. A save writes the edits back into that row of the
 * table and then writes the ini. The update button fetches new definitions, replaces the table and
 * rebuilds both lists. Fills run inside LoadingScopes, so their signals neither mark the window
 * changed nor ask anything.
 */
#include "windows/time_zones/frmTimeZoneSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/help_topics.h"
#include "base/value_helpers.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "timezone_update/time_zone_update.h"
#include "timezone_update/waiting_update.h"
#include "timezones/time_zone_file.h"
#include "windows/colours.h"
#include "windows/frmDateSel.h"
#include "windows/frmInvisible.h"
#include "windows/list_controls.h"
#include "windows/time_zones/time_zone_map.h"
#include "windows/time_zones/time_zone_window_rules.h"

namespace kl::windows::time_zones {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

namespace {

const QString ModuleName = u"frmTimeZoneSettings"_s;
const QString ProfilesCaption = u"Time Zone Profiles"_s;
const QString DaylightToolTip = u"Daylight Savings - Australian Eastern Summer Standard Time"_s;

QLabel* titleLabel(const QString& text, int index, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The index gives each title label its own object name, for example "lblTitle(34)".
    label->setObjectName(u"lblTitle(%1)"_s.arg(index));
    return label;
}

QDateEdit* datePicker(const QString& name, QWidget* parent) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    // The C locale keeps the weekday and month names in English whatever the system locale is. The
    // format shows the full weekday, a two-digit day, the abbreviated month and a four-digit year.
    picker->setLocale(QLocale::c());
    picker->setDisplayFormat(u"dddd dd-MMM-yyyy"_s);
    return picker;
}

QDate seasonDate(const QString& text, bool& read) {
    // `read` reports whether the stored text parsed; only the date part of the result is kept.
    return base::funcStrToDate(text, read).date();
}

} // namespace

frmTimeZoneSettings::frmTimeZoneSettings(state::AppContext& app,
                                         timezone_update::TimeZoneUpdate& update, QWidget* parent)
    : SettingsWindow(app, u"frmTimeZoneSettings"_s, u"Time Zone Settings"_s, parent),
      m_update(update) {
    // The outer scope spans the whole construction. The nested scopes in the fill methods put the
    // flag back to true when they end, so the constructor's signals stay silent.
    LoadingScope loading(*this);
    buildControls();
    subLoadSettings();
    applyWindowColours();
}

void frmTimeZoneSettings::buildControls() {
    QWidget* band = buildHeaderBand(u"Cancel"_s, true);

    auto* frameLocalSettings = new QGroupBox(u"Local Settings"_s, this);
    frameLocalSettings->setObjectName(u"frameLocalSettings"_s);
    m_cboLocalTimeZone = new QComboBox(frameLocalSettings);
    m_cboLocalTimeZone->setObjectName(u"cboLocalTimeZone"_s);
    m_cboLocalTimeZone->setToolTip(u"This is the local time zone where Kestrelink is located"_s);
    auto* cmdGetTimeZoneUpdate = new QPushButton(u"Update Time Zones"_s, frameLocalSettings);
    cmdGetTimeZoneUpdate->setObjectName(u"cmdGetTimeZoneUpdate"_s);
    subDrawButton(cmdGetTimeZoneUpdate, u"StdButton"_s);
    auto* local = new QHBoxLayout(frameLocalSettings);
    local->addWidget(titleLabel(u"Local Time Zone (This PC):"_s, 2, frameLocalSettings));
    local->addWidget(m_cboLocalTimeZone, 1);
    local->addWidget(cmdGetTimeZoneUpdate);

    m_frameTimeZoneProfiles = new QGroupBox(ProfilesCaption, this);
    m_frameTimeZoneProfiles->setObjectName(u"frameTimeZoneProfiles"_s);
    m_lstTimeZones = new QListWidget(m_frameTimeZoneProfiles);
    m_lstTimeZones->setObjectName(u"lstTimeZones"_s);
    auto* profiles = new QHBoxLayout(m_frameTimeZoneProfiles);
    profiles->addWidget(m_lstTimeZones, 1);
    profiles->addWidget(buildProfileControls(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(band);
    layout->addWidget(frameLocalSettings);
    layout->addWidget(m_frameTimeZoneProfiles, 1);

    subDrawButton(m_cmdSave, u"StdGreenButton"_s);
    // m_cmdSave exists here because the band was built with withSave set to true.
    connect(m_cmdSave, &QPushButton::clicked, this, &frmTimeZoneSettings::cmdSave_Click);
    connect(m_cmdCloseSettings, &QPushButton::clicked, this,
            &frmTimeZoneSettings::cmdCloseSettings_Click);
    connect(cmdGetTimeZoneUpdate, &QPushButton::clicked, this,
            &frmTimeZoneSettings::cmdGetTimeZoneUpdate_Click);
    // Clearing and refilling the combo box also emits this signal, but markChanged ignores it
    // while a LoadingScope is active.
    connect(m_cboLocalTimeZone, &QComboBox::currentIndexChanged, this,
            &frmTimeZoneSettings::markChanged);
    connect(m_lstTimeZones, &QListWidget::currentRowChanged, this,
            &frmTimeZoneSettings::lstTimeZones_Click);
}

QWidget* frmTimeZoneSettings::buildProfileControls() {
    auto* area = new QWidget(m_frameTimeZoneProfiles);
    m_picTimeZone = new TimeZoneMap(area);
    m_picTimeZone->setObjectName(u"picTimeZone"_s);
    // The marker is a child of the map, two pixels wide and four shorter than the map. It stays
    // hidden until subShowTimeZoneProfile moves it to the zone's UTC offset.
    m_lineTimeZone = new QFrame(m_picTimeZone);
    m_lineTimeZone->setObjectName(u"lineTimeZone"_s);
    m_lineTimeZone->setFrameShape(QFrame::NoFrame);
    m_lineTimeZone->setStyleSheet(u"QFrame { border: none; border-left: 2px dotted #c00000; }"_s);
    m_lineTimeZone->setGeometry(0, 0, 2, m_picTimeZone->height() - 4);
    m_lineTimeZone->hide();

    m_frameDLSProfile = new QWidget(area);
    m_frameDLSProfile->setObjectName(u"frameDLSProfile"_s);
    m_chbHasDaylight = new QCheckBox(m_frameDLSProfile);
    m_chbHasDaylight->setObjectName(u"chbHasDaylight"_s);
    m_chbHasDaylight->setToolTip(DaylightToolTip);
    QLabel* daylightLabel = titleLabel(u"Has Daylight Savings"_s, 36, m_frameDLSProfile);
    daylightLabel->setToolTip(DaylightToolTip);
    auto* dls = new QHBoxLayout(m_frameDLSProfile);
    dls->addWidget(m_chbHasDaylight);
    dls->addWidget(daylightLabel, 1);

    m_frameDLSSettings = new QWidget(area);
    m_frameDLSSettings->setObjectName(u"frameDLSSettings"_s);
    m_dteDayFrom = datePicker(u"dteDayFrom"_s, m_frameDLSSettings);
    m_dteDayTo = datePicker(u"dteDayTo"_s, m_frameDLSSettings);
    const auto calendarButton = [this](const QString& name) {
        auto* button = new QToolButton(m_frameDLSSettings);
        button->setObjectName(name);
        button->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    QToolButton* imgCalenderFrom = calendarButton(u"imgCalenderFrom"_s);
    QToolButton* imgCalenderTo = calendarButton(u"imgCalenderTo"_s);
    m_imgEndWarning = new QToolButton(m_frameDLSSettings);
    m_imgEndWarning->setObjectName(u"imgEndWarning"_s);
    m_imgEndWarning->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    m_imgEndWarning->setAutoRaise(true);
    m_imgEndWarning->setToolTip(u"Oops, a setting does't look right!"_s);
    // Hidden until a check of the shown dates finds something to warn about.
    m_imgEndWarning->hide();
    m_lblDLSWarning = new QLabel(m_frameDLSSettings);
    m_lblDLSWarning->setObjectName(u"lblDLSWarning"_s);
    QFont bold = m_lblDLSWarning->font();
    bold.setBold(true);
    m_lblDLSWarning->setFont(bold);
    auto* dates = new QGridLayout(m_frameDLSSettings);
    dates->addWidget(titleLabel(u"Starting Date"_s, 34, m_frameDLSSettings), 0, 0);
    dates->addWidget(m_dteDayFrom, 0, 1);
    dates->addWidget(imgCalenderFrom, 0, 2);
    dates->addWidget(titleLabel(u"Ending Date"_s, 35, m_frameDLSSettings), 1, 0);
    dates->addWidget(m_dteDayTo, 1, 1);
    dates->addWidget(imgCalenderTo, 1, 2);
    dates->addWidget(m_imgEndWarning, 1, 3);
    dates->addWidget(m_lblDLSWarning, 2, 0, 1, 4);

    auto* layout = new QVBoxLayout(area);
    layout->addWidget(m_picTimeZone, 0, Qt::AlignLeft);
    layout->addWidget(m_frameDLSProfile);
    layout->addWidget(m_frameDLSSettings);
    layout->addStretch(1);

    connect(m_chbHasDaylight, &QCheckBox::toggled, this,
            &frmTimeZoneSettings::chbHasDaylight_Click);
    connect(m_dteDayFrom, &QDateEdit::dateChanged, this, &frmTimeZoneSettings::datesChanged);
    connect(m_dteDayTo, &QDateEdit::dateChanged, this, &frmTimeZoneSettings::datesChanged);
    // Only the starting-date picker asks for the order check after a pick.
    connect(imgCalenderFrom, &QToolButton::clicked, this,
            [this] { imgCalender_Click(m_dteDayFrom, true); });
    connect(imgCalenderTo, &QToolButton::clicked, this,
            [this] { imgCalender_Click(m_dteDayTo, false); });
    return area;
}

// A definitions file that waits in the program folder is taken in first, so the lists show
// the zones the settings will hold.
void frmTimeZoneSettings::subLoadSettings() {
    LoadingScope loading(*this);
    // Called before the lists are filled, so the table they are built from already holds any
    // waiting definitions.
    timezone_update::subApplyWaitingTimeZoneUpdate(m_app,
                                                   timezone_update::WaitingUpdateSave::WriteOnly);
    m_frameTimeZoneProfiles->setTitle(ProfilesCaption);
    subFillTimeZoneControls();
    selectLocalZone();
    refreshCaption();
}

void frmTimeZoneSettings::refreshCaption() {
    // The profiles frame title gets the version of the loaded zone details appended in brackets
    // after the plain caption.
    m_frameTimeZoneProfiles->setTitle(ProfilesCaption + u" (v"_s +
                                      m_app.settings.VersionLastTimeZoneDetails + u")"_s);
}

void frmTimeZoneSettings::subFillTimeZoneControls() {
    LoadingScope loading(*this);
    m_lstTimeZones->clear();
    m_cboLocalTimeZone->clear();
    // Items store the table position, not the row, so every lookup goes through the item data.
    // Because both controls share one order, a row in one is the same zone in the other.
    for (const TimeZoneListEntry& entry : sortedTimeZoneEntries(m_app.TimeZoneTable)) {
        auto* item = new QListWidgetItem(entry.text, m_lstTimeZones);
        item->setData(Qt::UserRole, entry.position);
        m_cboLocalTimeZone->addItem(entry.text, entry.position);
    }
}

// Selects the local zone in both lists and shows its profile. A setting that names no profile
// selects the first one, so the window can still save a valid local zone.
void frmTimeZoneSettings::selectLocalZone() {
    LoadingScope loading(*this);
    const int position =
        localZonePosition(m_app.settings.LocalTimeZone, m_app.TimeZoneTable.size());
    // A negative position leaves nothing selected and no profile shown, so m_shownProfile keeps
    // its earlier value.
    if (position < 0)
        return;
    bool found = false;
    qint32 row = -1;
    // The combo box is searched by the position text. The row it finds is reused in the list,
    // which is valid only because both controls were filled in the same order.
    subComboFindItem(m_app.reporter, false, QString::number(position), true, m_cboLocalTimeZone,
                     found, row);
    m_lstTimeZones->setCurrentRow(row);
    subShowTimeZoneProfile(position);
}

void frmTimeZoneSettings::subShowTimeZoneProfile(int position) {
    LoadingScope loading(*this);
    // Recorded first: subValidateData writes the edits into this row of the table.
    m_shownProfile = position;
    const model::TimeZoneRecord& zone = m_app.TimeZoneTable[size_t(position)];
    m_chbHasDaylight->setChecked(zone.HasDaylightSaving);
    bool fromRead = false;
    bool toRead = false;
    m_loadedFrom = seasonDate(zone.DstStart, fromRead);
    m_loadedTo = seasonDate(zone.DstEnd, toRead);
    // The loaded dates are kept so a save can tell whether the user picked new ones. When either
    // stored text failed to parse, the pickers show whatever they held before, and that is not
    // saved unless a date is changed.
    m_shownDatesRead = fromRead && toRead;
    m_dteDayFrom->setDate(m_loadedFrom);
    m_dteDayTo->setDate(m_loadedTo);
    // The marker's x comes from the map width and the zone's UTC offset; y stays 2.
    m_lineTimeZone->move(markerPosition(m_picTimeZone->width(), zone.UtcOffsetMinutes), 2);
    m_lineTimeZone->show();
    subCheckDaylightDates();
    m_frameDLSProfile->show();
    m_frameDLSSettings->setVisible(m_chbHasDaylight->isChecked());
}

void frmTimeZoneSettings::subCheckDaylightDates() {
    const DaylightWarning warning =
        daylightWarning(m_chbHasDaylight->isChecked(), m_dteDayFrom->date(), m_dteDayTo->date(),
                        platform::Clock::now());
    m_imgEndWarning->setVisible(warning.picture);
    m_lblDLSWarning->setText(warning.text);
}

// Asks before leaving a profile with edits; Yes stores them into that profile and saves.
void frmTimeZoneSettings::lstTimeZones_Click() {
    // This also fires while the lists are being filled or cleared; the loading flag and the
    // negative row of a cleared list stop it then.
    if (formLoading() || m_lstTimeZones->currentRow() < 0)
        return;
    // The question comes before m_shownProfile changes, so a Yes saves the edits into the profile
    // being left. The new profile is shown whatever the answer, and its fill replaces the
    // controls' values.
    if (settingsChanged() && m_shownProfile >= 0) {
        const QString name = m_app.TimeZoneTable[size_t(m_shownProfile)].ZoneName;
        const platform::MsgBoxAnswer answer = platform::dialogs().messageBox(
            u"Save changed "_s + name + u" settings?"_s,
            Style::YesNo | Style::Question | Style::DefaultButton2, u"TimeZone Profile"_s);
        if (answer != platform::MsgBoxAnswer::Yes || saveSettings()) {
            clearChanged();
            m_cmdSave->setEnabled(false);
        }
    }
    subShowTimeZoneProfile(m_lstTimeZones->currentItem()->data(Qt::UserRole).toInt());
}

void frmTimeZoneSettings::chbHasDaylight_Click() {
    // Visibility is set even while loading, so the fill's setChecked also shows or hides the
    // dates.
    m_frameDLSSettings->setVisible(m_chbHasDaylight->isChecked());
    if (formLoading())
        return;
    markChanged();
    subCheckDaylightDates();
}

void frmTimeZoneSettings::datesChanged() {
    if (formLoading())
        return;
    markChanged();
    subCheckDaylightDates();
}

void frmTimeZoneSettings::imgCalender_Click(QDateEdit* picker, bool checkOrder) {
    frmDateSel dialog(m_app.reporter, this);
    // The dialog takes the picker's date as day/month/year text in the C locale.
    dialog.psubFormInit(QLocale::c().toString(picker->date(), u"dd/MM/yyyy"_s));
    {
        // Its loop lets events run: a start from one of them is one turn deeper than any work
        // the window was opened from, and so refused while that work holds the run gate.
        const platform::EventTurn turn;
        dialog.exec();
    }
    if (dialog.pblnSelMade())
        picker->setDate(dialog.pdateSel().date());
    if (checkOrder)
        m_imgEndWarning->setVisible(m_dteDayFrom->date() > m_dteDayTo->date());
}

bool frmTimeZoneSettings::subValidateData() {
    // This fails when no profile has been shown or its position is outside the table, for example
    // after an empty fill.
    if (m_shownProfile < 0 || size_t(m_shownProfile) >= m_app.TimeZoneTable.size())
        return false;
    // The local zone is stored as the table position, in decimal text, taken from the combo item's
    // data.
    m_app.settings.LocalTimeZone = QString::number(m_cboLocalTimeZone->currentData().toInt());
    m_app.settings.DLSWarningEnabled = false;
    model::TimeZoneRecord& zone = m_app.TimeZoneTable[size_t(m_shownProfile)];
    zone.HasDaylightSaving = m_chbHasDaylight->isChecked();
    const bool datesPicked =
        m_dteDayFrom->date() != m_loadedFrom || m_dteDayTo->date() != m_loadedTo;
    // If the stored dates could not be read and the user picked none, the stored season text stays
    // as it was.
    if (m_shownDatesRead || datesPicked) {
        zone.DstStart = storedSeasonDate(m_dteDayFrom->date());
        zone.DstEnd = storedSeasonDate(m_dteDayTo->date());
    }
    return true;
}

bool frmTimeZoneSettings::saveSettings() {
    // A false return leaves the changed flag set and the window open.
    if (!subValidateData() || !settings::subWriteIniAndReadBackIn(m_app))
        return false;
    clearChanged();
    return true;
}

void frmTimeZoneSettings::cmdSave_Click() {
    if (!saveSettings())
        return;
    // Save is hidden before the unload so it cannot be pressed again while the window closes.
    m_cmdSave->hide();
    Form_Unload();
}

// The fetched definitions replace the table at once; both lists are rebuilt from it, so no
// entry names a profile that moved or went.
void frmTimeZoneSettings::cmdGetTimeZoneUpdate_Click() {
    const QString handler = u"cmdGetTimeZoneUpdate_Click"_s;
    m_app.log.subWriteLog(u"General Logs"_s, u"Audit_"_s,
                          u"begin "_s + handler + u" - Time Zone Profiles "_s +
                              u"(Requesting update from server....Please wait)"_s);
    m_app.lamps.subShowCloudSendLight();
    bool notFound = false;
    bool success = false;
    m_update.subGetUpdatedTimeZoneFile(m_app.settings.AppUpdateURL + timezones::TimeZoneDetailsFile,
                                       notFound, success);
    // A failed fetch returns after the box, with nothing marked changed and the table untouched.
    if (!success) {
        platform::dialogs().messageBox(
            u"Time Zone Profiles (Failed to connect to server... Check Internet access or try "
            u"again later)"_s,
            Style::OkOnly | Style::Critical, ProfilesCaption);
        return;
    }
    const QString oldVersion = m_app.settings.VersionLastTimeZoneDetails;
    // The window is marked changed before the file is written: the table and version in the live
    // settings may change below while the ini does not, so Save offers to store them.
    markChanged();
    if (m_update.blnWriteUpdatedTimezoneFile(m_update.latestTimeZoneInfo())) {
        const QString newVersion =
            timezones::strGetTimeZoneFileDetail(m_app, u"DETAILS"_s, u"Version"_s);
        // The version is updated only when the new file was read in; otherwise the caption and the
        // stored version stay as they were.
        if (timezones::blnReadInUpdatedTimezoneInfo(m_app)) {
            m_app.settings.VersionLastTimeZoneDetails = newVersion;
            refreshCaption();
            m_app.log.subWriteLog(u"General Logs"_s, u"Audit_"_s,
                                  u"begin "_s + handler + u" - "_s +
                                      m_frameTimeZoneProfiles->title());
        }
        timezones::subDeleteTimeZoneUpdateTxt();
        // The lists are rebuilt and the local zone selected again inside the write branch, so
        // every entry's position comes from the replaced table.
        subFillTimeZoneControls();
        selectLocalZone();
    }
    const QString newVersion = m_app.settings.VersionLastTimeZoneDetails;
    // The versions are compared without regard to case. When the write or the read failed, the
    // version is unchanged and the box reports that no update was required.
    platform::dialogs().messageBox(newVersion.compare(oldVersion, Qt::CaseInsensitive) != 0
                                       ? u"Successfully updated from v"_s + oldVersion +
                                             u" to v"_s + newVersion
                                       : u"No updates required"_s,
                                   Style::OkOnly | Style::Information, ProfilesCaption);
}

int frmTimeZoneSettings::helpTopic() const {
    return app::HtmlHelpContexts::frmTimeZoneSettings;
}

} // namespace kl::windows::time_zones
