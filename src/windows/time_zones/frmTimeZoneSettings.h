#pragma once

#include <QDate>

#include "windows/settings_window.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QListWidget;
class QToolButton;

namespace kl::timezone_update {
class TimeZoneUpdate;
}

namespace kl::windows::time_zones {

// "Time Zone Settings": the computer's time zone, the profiles with their offset marker on a
// world map, each profile's daylight-saving switch and season dates, and "Update Time Zones",
// which fetches new definitions at once. The window edits the time-zone table and settings
// directly; a profile's edits reach the table when they are validated.
class frmTimeZoneSettings final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTimeZoneSettings)

public:
    frmTimeZoneSettings(state::AppContext& app, timezone_update::TimeZoneUpdate& update,
                        QWidget* parent = nullptr);

    int helpTopic() const override;
    // The table position of the profile the profile controls show; -1 before the first.
    int shownProfile() const { return m_shownProfile; }

private:
    void buildControls();
    QWidget* buildProfileControls();
    void subLoadSettings();
    void subFillTimeZoneControls();
    void selectLocalZone();
    void subShowTimeZoneProfile(int position);
    void subCheckDaylightDates();
    bool subValidateData();
    void lstTimeZones_Click();
    void chbHasDaylight_Click();
    void datesChanged();
    void imgCalender_Click(QDateEdit* picker, bool checkOrder);
    void cmdGetTimeZoneUpdate_Click();
    void cmdSave_Click();
    void refreshCaption();
    bool saveSettings() override;

    timezone_update::TimeZoneUpdate& m_update;
    QComboBox* m_cboLocalTimeZone = nullptr;
    QListWidget* m_lstTimeZones = nullptr;
    QGroupBox* m_frameTimeZoneProfiles = nullptr;
    QWidget* m_picTimeZone = nullptr;
    QFrame* m_lineTimeZone = nullptr;
    QWidget* m_frameDLSProfile = nullptr;
    QWidget* m_frameDLSSettings = nullptr;
    QCheckBox* m_chbHasDaylight = nullptr;
    QDateEdit* m_dteDayFrom = nullptr;
    QDateEdit* m_dteDayTo = nullptr;
    QToolButton* m_imgEndWarning = nullptr;
    QLabel* m_lblDLSWarning = nullptr;
    int m_shownProfile = -1;
    // Season dates of the shown profile that were no dates are written back only when the
    // user picks new ones.
    bool m_shownDatesRead = false;
    QDate m_loadedFrom;
    QDate m_loadedTo;
};

} // namespace kl::windows::time_zones
