#pragma once

#include <QGroupBox>

#include "clocks/clock_profile_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl::state {
struct AppContext;
}

namespace kl::windows::clocks {

// The "Time Clock Profile" frame of the clock settings window: the fields of one clock, laid
// out by its model and connection type. It only shows and reads entries; the window decides
// what they mean. The clock service buttons raise their signals for the window, which runs
// them.
class ClockProfileEditor final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClockProfileEditor)

public:
    ClockProfileEditor(state::AppContext& app, QWidget* parent = nullptr);

    // Whether entries shown are another clock's (or the same clock's afresh) or the fields of
    // the clock on view filled again with their own edits.
    enum class Visit { New, Continued };
    // Fills the fields from `entries` and lays them out; this is never taken for an edit. A new
    // visit offers no "Change" until its Site# or Clock# is edited.
    void showEntries(const kl::clocks::ProfileEntries& entries, Visit visit = Visit::New);
    // The entries as the fields hold them now.
    kl::clocks::ProfileEntries entries() const;
    // Moves the focus to the field named `objectName`, first showing the group that hides it.
    void focusField(const QString& objectName);
    // The address "Ping" reaches, as typed: the host name for "Hostname(DNS)", else the IP
    // address.
    QString pingHost() const;
    // Puts `serialNumber` in the Serial# field; a new number counts as an edit.
    void setSerialNumber(const QString& serialNumber);
    // Hides "Change" once the clock was sent its new numbers, whatever it answered.
    void hideChangeSiteClock();

signals:
    // The user changed a field.
    void edited();
    // The user asked to send a face terminal its direction settings.
    void directionSettingsClicked();
    // The user asked to replace an R7-series clock's firmware.
    void firmwareUploadClicked();
    // The user asked to try the clock's FTP server.
    void testFtpClicked();
    // The user asked to check the cloud service account.
    void testApiClicked();
    void pingClicked();
    void getSerialNumberClicked();
    void changeSiteClockClicked();
    void removeZkAdminClicked();
    void removeR7AdminClicked();
    // A clock of `family` (none: no model chosen) is on view, laid out for its model.
    void familyShown(std::optional<kl::model::DeviceFamily> family);

private:
    QWidget* buildIdentity();
    QGroupBox* buildNetworkSettings();
    QWidget* buildSiteClock();
    QGroupBox* buildCloudSettings();
    void connectEdits();

    void cmbModel_Click();
    void siteClockEdited();
    // "Change" shows once Site# or Clock# was edited in this visit, for the legacy clocks, the
    // one family that takes a new site and clock number from the host.
    void showChangeSiteClockWhenItApplies();
    void followFamilyPort();
    void cmbNetworkType_Click();
    void txtName_LostFocus();

    state::AppContext& m_app;

    QLineEdit* m_txtName;
    QCheckBox* m_chbEnabled;
    QComboBox* m_cmbModel;
    QPushButton* m_cmdGetSerialNumber;
    QWidget* m_frameExtraInfo;
    QLabel* m_lblSerial;
    QLineEdit* m_txtSerialNumber;
    QLabel* m_lblTitleTimezone;
    QComboBox* m_cmbState;

    QGroupBox* m_frameNetworkSettings = nullptr;
    QComboBox* m_cmbNetworkType = nullptr;
    QLabel* m_lblConnection = nullptr;
    QLineEdit* m_txtIPadd = nullptr;
    QLineEdit* m_txtPhoneNo = nullptr;
    QLineEdit* m_txtCommPort = nullptr;
    QLineEdit* m_txtHostname = nullptr;
    QPushButton* m_cmdPing = nullptr;
    QLabel* m_lblRemotePort = nullptr;
    QLineEdit* m_txtRemoteIpPort = nullptr;
    // The user typed the remote port since the clock was shown: a model change keeps it.
    bool m_remotePortTyped = false;
    QWidget* m_frmCredentials = nullptr;
    QLabel* m_lblUsername = nullptr;
    QLineEdit* m_txtUsername = nullptr;
    QLineEdit* m_txtPassword = nullptr;
    QWidget* m_frmSiteClock = nullptr;
    QLineEdit* m_txtTimeout = nullptr;
    QLineEdit* m_txtSite = nullptr;
    QLineEdit* m_txtClock = nullptr;
    QPushButton* m_cmdChangeSiteClock = nullptr;
    bool m_siteClockEdited = false;
    QPushButton* m_cmdTestFTP = nullptr;
    QPushButton* m_cmdDirectionSettings = nullptr;
    QPushButton* m_cmdFirmwareUpload = nullptr;
    QPushButton* m_cmdRemoveZKAdmin = nullptr;
    QPushButton* m_cmdRemoveR7SeriesAdmin = nullptr;

    QGroupBox* m_frameCloudAPI = nullptr;
    QLineEdit* m_txtCloudSite = nullptr;
    QLineEdit* m_txtCloudClock = nullptr;
    QPushButton* m_cmdTestAPI = nullptr;
};

} // namespace kl::windows::clocks
