#pragma once

#include <array>
#include <functional>

#include "settings_tools/notice_rules.h"
#include "windows/settings_window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kl::windows::schedule_settings {

// "Event Notification Settings": whether and how alarm mails are sent, their periods, up to
// five recipients, the sender and the mail server, and a test mail with the values on screen.
// Save writes KVDClock.ini and keeps the window open; the live settings change only through a
// valid save.
class frmEventNoticeSettings final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmEventNoticeSettings)

public:
    // Sends a mail of `subject` and `body` as the alarm mails go, leaving the alarm's own texts
    // as they are; true when delivered, else false with the reason in `failure`.
    using AlarmMailSender =
        std::function<bool(const QString& subject, const QString& body, QString& failure)>;

    // Loads the window and fills it from the live settings; `sendAlarmMail` sends the test
    // mail (empty: the mail service is not available and the test says so).
    frmEventNoticeSettings(state::AppContext& app, AlarmMailSender sendAlarmMail,
                           QWidget* parent = nullptr);

    int helpTopic() const override;

private:
    QWidget* buildMethodsFrame();
    QWidget* buildAddressFrame();
    void connectReactions();
    void subLoadSettings();
    void noteWatchdogCorrection(const model::SettingsRecord& s);
    void chbEmailMethod_Click();
    settings_tools::NoticeForm readForm() const;
    std::optional<settings_tools::NoticeFailure> validateInto(model::SettingsRecord& s);
    void cmdSave_Click();
    bool saveSettings() override;
    void imgMessaging_Click();
    bool sendTestMail(const model::SettingsRecord& screen, QString& failure);

    AlarmMailSender m_sendAlarmMail;
    QCheckBox* m_chbEmailNotificationEnable = nullptr;
    std::array<QRadioButton*, 3> m_chbEmailMethod{};
    QGroupBox* m_frmEmailTriggers = nullptr;
    QGroupBox* m_frmWatchdoglTrigger = nullptr;
    QComboBox* m_cmbEmailDelay = nullptr;
    QComboBox* m_cmbEmailReArm = nullptr;
    QComboBox* m_cmbWatchDogDelay = nullptr;
    std::array<QLineEdit*, settings_tools::RecipientCount> m_txtEmailToAddress{};
    std::array<QCheckBox*, settings_tools::RecipientCount> m_chbEmailAddressEnabled{};
    QLineEdit* m_txtEmailFromAdress = nullptr;
    QLineEdit* m_txtEmailServerName = nullptr;
    QLineEdit* m_txtEmailServerPort = nullptr;
    // Says that the stored watchdog code has no entry and what Save stores instead.
    QLabel* m_lblWatchdogNote = nullptr;
};

} // namespace kl::windows::schedule_settings
