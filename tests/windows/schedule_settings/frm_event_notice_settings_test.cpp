/*
 * Tests the event notice window's test-mail button and its address checks against SMTP servers run
 * inside the test. These are a sink that records each delivered mail, one that demands a login, a
 * recorder that answers a chosen command with a refusal, and a port where nothing listens. The
 * window gets a callback that sends through an AlarmNotification built on the same app state, so a
 * test mail takes the alarm's own mail path and brings its failure text back. SetUp points the
 * site settings at the sink and sets four recipients, one disabled, before open() starts the app
 * and shows the window. A pinned clock fixes the time that mails print.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QToolButton>

#include "legacy/link/link_services.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "support/pinned_clock.h"
#include "support/smtp_recorder.h"
#include "support/smtp_sink.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/schedule_settings/frmEventNoticeSettings.h"

namespace {

using namespace Qt::StringLiterals;
using kl::platform::MsgBoxAnswer;
using kl::windows::schedule_settings::frmEventNoticeSettings;

// Discards run log and result lines, so the alarm notifier can be built without writing any files.
class NoRunLog final : public kl::legacy::link::RunFileLines {
public:
    void subWriteRunLogLine(const QString&) override {}
    void subWriteResultCsvLine(const QString&, const QString&, const QString&, const QString&,
                               const QString&, const QString&) override {}
};

class FrmEventNoticeSettingsTest : public kl::test::AppSettingsFixture {
protected:
    ~FrmEventNoticeSettingsTest() override { delete window.data(); }
    void SetUp() override {
        QString failure;
        ASSERT_TRUE(sink.start(failure)) << failure.toStdString();
        // Recipient 2 is disabled, so every delivered mail should skip off@x.
        site.emailNotificationEnabled = true;
        site.moreData << "EmailServerName=127.0.0.1"
                      << "EmailServerPort=" + QString::number(sink.port()) << "EmailFrom=alarm@site"
                      << "EmailTo0=ops@x"
                      << "EmailToEnabled0=True"
                      << "EmailTo1=cc1@x"
                      << "EmailToEnabled1=True"
                      << "EmailTo2=off@x"
                      << "EmailToEnabled2=False"
                      << "EmailTo3=cc3@x"
                      << "EmailToEnabled3=True"
                      << "EmailNotificationMethod=2"
                      << "EmailWatchDogDelay=8";
    }
    void open() {
        // start() runs before the window is built, so the window reads the settings SetUp
        // prepared.
        start();
        window = new frmEventNoticeSettings(
            app, [this](const QString& subject, const QString& body, QString& failure) {
                const bool delivered = alarm.sendMail(subject, body);
                failure = alarm.lastMailFailure();
                return delivered;
            });
        window->psubFormInit(nullptr);
        window->show();
    }
    QWidget* root() const override { return window; }

    kl::test::SmtpSink sink;
    // Fixed time that the test mail's body prints.
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(14, 5))};
    NoRunLog runLog;
    kl::scheduler::AlarmMailer mailer{app};
    // Declared after mailer and runLog, so both are initialised before the alarm is built from
    // them.
    kl::scheduler::AlarmNotification alarm{app, mailer, runLog};
    QPointer<frmEventNoticeSettings> window;
};

TEST_F(FrmEventNoticeSettingsTest, TheTestMailGoesToTheEnabledRecipients) {
    open();
    click("imgMessaging");
    ASSERT_EQ(sink.mails().size(), 1);
    const QString mail = QString::fromLatin1(sink.mails()[0]);
    // The sink's record starts with the envelope: the sender, one recipient line per enabled
    // address in index order, then a blank line.
    EXPECT_TRUE(mail.startsWith("MAIL FROM:alarm@site\nRCPT TO:ops@x\nRCPT TO:cc1@x\n"
                                "RCPT TO:cc3@x\n\n"))
        << mail.toStdString();
    // In the headers the first enabled address is TO and the rest are CC.
    EXPECT_TRUE(mail.contains("TO: ops@x\r\nCC: cc1@x, cc3@x\r\n")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("SUBJECT: Kestrelink TEST Warning Notification Only\r\n"));
    EXPECT_TRUE(mail.contains("This is a test message from Kestrelink at 14:05 04/05/2026"));
    // Sending a test mail leaves the alarm's stored subject and body empty.
    EXPECT_EQ(app.alarm.AlarmSubject, "");
    EXPECT_EQ(app.alarm.AlarmBody, "");
    EXPECT_EQ(boxes(), QStringList{"Send Test Email: Test mail sent to ops@x, cc1@x, cc3@x"});
}

// The outcome is shown whatever the audit log's switch: a server that is not there, one that
// refuses the sender, and one that wants a login, each say why.
TEST_F(FrmEventNoticeSettingsTest, ATestMailThatDoesNotGoOutSaysWhy) {
    kl::test::SmtpSink wantsLogin;
    QString failure;
    ASSERT_TRUE(wantsLogin.start(failure, kl::test::SmtpSink::Mode::WantsLogin))
        << failure.toStdString();
    // Listening and then closing yields a local port with nothing behind it, for the
    // connection-refused case.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nobodyListens = QString::number(closed.serverPort());
    closed.close();
    kl::test::SmtpRecorder refusing;
    // The recorder answers the sender command with a 550 refusal.
    refusing.answer("MAIL FROM:", "550 5.7.1 sender alarm@site not allowed\r\n");
    struct Case {
        const char* name;
        QString port;
        QString box;
    };
    const QList<Case> cases = {
        {"nothing listens", nobodyListens,
         "Send Test Email: Test mail not sent: no connection to 127.0.0.1:" + nobodyListens +
             ": Connection refused"},
        {"the server refuses", QString::number(refusing.port()),
         "Send Test Email: Test mail not sent: the server refused \"MAIL FROM:<alarm@site>\": "
         "550 5.7.1 sender alarm@site not allowed"},
        {"the server wants a login", QString::number(wantsLogin.port()),
         "Send Test Email: Test mail not sent: the server refused \"MAIL FROM:<alarm@site>\": "
         "530 5.7.0 Authentication required: it takes mail only after a login, and alarm mail "
         "is sent as plain SMTP without login or encryption; name a relay that accepts it (a "
         "local mail server or the site's internal relay on port 25)"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the boxes added by this case are compared, so each click must add exactly one.
        const qsizetype shownBefore = boxes().size();
        type("txtEmailServerPort", c.port);
        click("imgMessaging");
        EXPECT_EQ(boxes().mid(shownBefore), QStringList{c.box});
    }
    // None of the failed attempts left a mail in either sink.
    EXPECT_TRUE(sink.mails().isEmpty());
    EXPECT_TRUE(wantsLogin.mails().isEmpty());
    // What the server must take is said beside it, before any test.
    EXPECT_TRUE(control<QLabel>("lblServerNote")
                    ->text()
                    .contains("plain SMTP, without login or "
                              "encryption"));
}

// The test mail between two mails of a capped alarm changes nothing the alarm's next mail says.
TEST_F(FrmEventNoticeSettingsTest, ATestMailLeavesTheAlarmsNextMailAsItWas) {
    open();
    app.settings.EmailNotificationMethod = "1";
    // With a 60-second re-notify interval, the timer loop below should send one further alarm
    // mail.
    app.settings.EmailReNotifySeconds = 60;
    app.run.RunErrorFlag = true;
    app.run.RunErrorList = "Clock=1.1(Front) Command=STA -STATUS\r\n";
    // Ends the sequence with the run error set and sends the alarm's first mail, which becomes
    // mails[0].
    alarm.subSequenceEndAlarm();
    click("imgMessaging");
    // The loop makes 61 ticks, each a second later, so the pinned clock passes the 60-second mark
    // once.
    for (int second = 0; second <= 60; ++second) {
        clock.advance(std::chrono::seconds(1));
        alarm.tmrEmailSend_Timer();
    }
    const QList<QByteArray> mails = sink.mails();
    ASSERT_EQ(mails.size(), 3);
    EXPECT_TRUE(mails[1].contains("SUBJECT: Kestrelink TEST Warning Notification Only\r\n"));
    // The third mail is the re-notification, and it still carries the run error list with no
    // test-mail text.
    EXPECT_TRUE(mails[2].contains("SUBJECT: ADDITIONAL WARNING NOTIFICATION #1: "));
    EXPECT_TRUE(mails[2].contains("\r\nClock=1.1(Front) Command=STA -STATUS\r\n"))
        << mails[2].toStdString();
    EXPECT_FALSE(mails[2].contains("test message"));
}

// A sender the mail cannot go out from is refused where it is typed, and said why; a name
// beyond ASCII before an ASCII address goes out.
TEST_F(FrmEventNoticeSettingsTest, ASenderTheMailCannotGoOutFromIsRefusedAndSaid) {
    // The first address has a non-ASCII domain. The second makes 255 characters from 250 k's plus
    // @site, one over 254. The third carries extra text after the address.
    const struct {
        QString from;
        QString box;
    } cases[] = {
        {u"Zeiterfassung S\u00fcd <kl@s\u00fcd.test>"_s,
         "Save: From email address has a letter beyond ASCII, which plain SMTP cannot carry to "
         "the mail server: write the address in ASCII letters (the name before it may hold "
         "any)!"},
        {"Ops <" + QString(250, 'k') + "@site>",
         "Save: From email address is longer than the 254 characters a mail server takes!"},
        {"alarm@site SIZE=1", "Save: From email address has a formating problem!"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        const qsizetype shownBefore = boxes().size();
        control<QLineEdit>("txtEmailFromAdress")->setText(c.from);
        // The test button checks the sender before sending and shows its box under the Save title.
        click("imgMessaging");
        EXPECT_EQ(boxes().mid(shownBefore), QStringList{c.box});
    }
    EXPECT_TRUE(sink.mails().isEmpty());
    // Non-ASCII is accepted in the display name when the address itself is ASCII.
    control<QLineEdit>("txtEmailFromAdress")->setText(u"Zeiterfassung S\u00fcd <kl@site.test>"_s);
    click("imgMessaging");
    ASSERT_EQ(sink.mails().size(), 1);
    // The envelope carries only the bare address, without the name.
    EXPECT_TRUE(sink.mails()[0].startsWith("MAIL FROM:kl@site.test\n"));
}

// A recipient plain SMTP cannot carry is refused where it is typed, and said why.
TEST_F(FrmEventNoticeSettingsTest, ARecipientBeyondAsciiIsRefusedAndSaid) {
    open();
    control<QLineEdit>("txtEmailToAddress0")->setText(u"b\u00fcro@site.test"_s);
    click("imgMessaging");
    EXPECT_TRUE(sink.mails().isEmpty());
    EXPECT_EQ(boxes(), QStringList{"Save: Email to address has a letter beyond ASCII, which plain "
                                   "SMTP cannot carry to the mail server: write the address in "
                                   "ASCII letters!"});
}

TEST_F(FrmEventNoticeSettingsTest, APastedLineEndNeverReachesTheServer) {
    open();
    // A CR LF inside the address is refused as a format problem, so no extra SMTP line goes out.
    control<QLineEdit>("txtEmailToAddress0")->setText("ops@x\r\nRCPT TO:<evil@y>");
    click("imgMessaging");
    EXPECT_TRUE(sink.mails().isEmpty());
    EXPECT_EQ(boxes(), QStringList{"Save: Email to address has a formating problem!"});
    // The refused text is not copied into the live settings.
    EXPECT_EQ(app.settings.EmailTo[0], "ops@x");
}

// The settings take watchdog code 8 as 3,840 minutes, which the list has no entry for: the
// window shows its first entry, says what the stored code means and that Save stores what it
// shows, and opens changed, so leaving it asks first.
TEST_F(FrmEventNoticeSettingsTest, AStoredWatchdogCodeWithoutAnEntryIsSaidAndSavedAsShown) {
    open();
    // Code 8 has no list entry, so the combo shows its first entry.
    EXPECT_EQ(control<QComboBox>("cmbWatchDogDelay")->currentText(), "10mins");
    auto* note = control<QLabel>("lblWatchdogNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "The stored watchdog code 8 (3840 minutes) has no entry in the list: "
                            "it shows \"10mins\", and Save stores \"10mins\".");
    // Save is enabled from the start because what is shown differs from what is stored.
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
    // Cancel on the close question keeps the window and writes nothing.
    dialogs.queueAnswer(MsgBoxAnswer::Cancel);
    click("cmdCloseSettings");
    EXPECT_EQ(boxes(), QStringList{"Event Notification Settings: Save changed settings?"});
    EXPECT_EQ(stored("EmailWatchDogDelay"), "8");

    click("cmdSave");
    // Save stores the shown entry's code 0 and its 10 minutes; afterwards the note hides, Save
    // disables, and this window stays open.
    EXPECT_EQ(stored("EmailWatchDogDelay"), "0");
    EXPECT_EQ(app.settings.EmailWatchDogMinutes, 10);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(note->isVisible());
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());
}

TEST_F(FrmEventNoticeSettingsTest, AStoredWatchdogCodeWithAnEntryOpensUnchanged) {
    // Swaps the stored code for 7, which has a list entry.
    site.moreData.removeAll("EmailWatchDogDelay=8");
    site.moreData << "EmailWatchDogDelay=7";
    open();
    EXPECT_EQ(control<QComboBox>("cmbWatchDogDelay")->currentText(), "32hrs");
    EXPECT_FALSE(control<QLabel>("lblWatchdogNote")->isVisible());
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());
    click("cmdCloseSettings");
    // Nothing changed, so closing asks no question.
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(FrmEventNoticeSettingsTest, AFailedYesKeepsTheEditsForTheNextCancel) {
    open();
    const QByteArray before = settingsFile();
    // A blank server name makes the save started by the Yes answer fail.
    type("txtEmailServerName", " ");
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("cmdCloseSettings");
    EXPECT_EQ(boxes().constLast(), "Save: Server Name required!");
    EXPECT_TRUE(window->isVisible());
    // The failed save copied nothing into the live settings.
    EXPECT_EQ(app.settings.EmailServerName, "127.0.0.1");
    // The second Cancel asks again instead of dropping the edits.
    dialogs.queueAnswer(MsgBoxAnswer::Cancel);
    click("cmdCloseSettings");
    EXPECT_EQ(boxes().constLast(), "Event Notification Settings: Save changed settings?");
    EXPECT_TRUE(window->isVisible());
    // Neither close wrote anything to the settings file.
    EXPECT_EQ(settingsFile(), before);
}

} // namespace
