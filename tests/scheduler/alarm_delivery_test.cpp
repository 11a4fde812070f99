#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "legacy/link/link_services.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_scheduler_port.h"
#include "scheduler/alarm_texts.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_schedule.h"
#include "scheduler/repeat_sequences.h"
#include "support/dashboard_fixture.h"
#include "support/pinned_clock.h"
#include "support/smtp_sink.h"

namespace kl::test {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The dashboard with the alarm mail in place, mailing to aiosmtpd.
class AlarmDelivery : public DashboardFixture {
protected:
    void SetUp() override {
        QString failure;
        ASSERT_TRUE(sink.start(failure, sinkMode)) << failure.toStdString();
        site.repeatEnabled = true;
        site.emailNotificationEnabled = true;
        site.moreData << "EmailServerName=127.0.0.1"
                      << "EmailServerPort=" + QString::number(sink.port()) << "EmailFrom=alarm@site"
                      << "EmailTo0= ops@x "
                      << "EmailToEnabled0=True";
        writeSite();
    }

    // A repeat run that ended with a clock's error, in the alarm mode `method`.
    void failedSequence(const QString& method) {
        app.settings.EmailNotificationMethod = method;
        app.run.RunErrorFlag = true;
        app.run.RunErrorList = "Clock=1.1(Front) Command=STA -STATUS\r\n";
        alarm.subSequenceEndAlarm();
    }

    // A capped alarm, resent every minute and re-armed after an hour, from its first mail to
    // its re-arm, each of its timers ticked by hand, a second apart on the clock, while it runs.
    void cappedAlarmToItsReArm() {
        app.settings.EmailReNotifySeconds = 60;
        app.settings.EmailReArmSeconds = 3600;
        failedSequence("1");
        while (alarm.resendRunning()) {
            clock.advance(1s);
            alarm.tmrEmailSend_Timer();
        }
        while (alarm.reArmRunning()) {
            clock.advance(1s);
            alarm.tmrEmailReArm_Timer();
        }
    }

    SmtpSink::Mode sinkMode = SmtpSink::Mode::Takes;
    SmtpSink sink;
    PinnedClock clock{QDateTime(QDate(2022, 3, 5), QTime(8, 1))};
    NoRunLog runLog;
    scheduler::AlarmMailer mailer{app};
    scheduler::AlarmNotification alarm{app, mailer, runLog};
    NoSequences sequences;
    scheduler::RepeatSchedule schedule{app, sequences, neighbours, alarm};
    scheduler::AlarmSchedulerPort scheduler{app, alarm, schedule};
};

// The mail as received without the two headers that differ from mail to mail, which
// EveryMailIsAWellFormedMessage reads.
QByteArray withoutStamps(const QByteArray& mail) {
    QByteArrayList lines = mail.split('\n');
    lines.removeIf([](const QByteArray& line) {
        return line.startsWith("Date: ") || line.startsWith("Message-ID: ");
    });
    return lines.join('\n');
}

// A header's value as the mail parser read it; empty when the mail has none.
QString header(const QJsonObject& mail, const QString& name) {
    for (const QJsonValue pair : mail["headers"].toArray()) {
        if (pair[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair[1].toString();
    }
    return {};
}

// The text of the help's Capped Mode entry, without its tags and with its blanks joined.
QString cappedModeHelp() {
    QFile page(QStringLiteral(KL_HELP_SOURCE_FOLDER "/event-notification.html"));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(page.readAll());
    const qsizetype start = html.indexOf("<b>Capped Mode</b>");
    if (start < 0)
        return {};
    return html.mid(start, html.indexOf("</li>", start) - start)
        .remove(QRegularExpression("<[^>]*>"))
        .simplified();
}

TEST_F(AlarmDelivery, TheServerReceivesTheMailWhole) {
    ASSERT_TRUE(load(&scheduler));
    EXPECT_TRUE(scheduler.subSendEmailNotification("Alarm", ".x\r\nClock=1.1(Front)\r\n"));
    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_EQ(withoutStamps(sink.mails()[0]), "MAIL FROM:alarm@site\n"
                                              "RCPT TO:ops@x\n"
                                              "\n"
                                              "FROM: alarm@site\r\n"
                                              "TO: ops@x\r\n"
                                              "SUBJECT: Alarm\r\n"
                                              "MIME-Version: 1.0\r\n"
                                              "Content-Type: text/plain; charset=UTF-8\r\n"
                                              "Content-Transfer-Encoding: 7bit\r\n"
                                              "X-Priority: 3\r\n"
                                              "X-MSMail-Priority: Normal\r\n"
                                              "\r\n"
                                              "[Alarm sent to mail server at 08:01 05/03/2022]\r\n"
                                              ".x\r\n"
                                              "Clock=1.1(Front)\r\n"
                                              "\r\n"
                                              "\r\n");
}

// A sender written with its name goes out under the bare address in the envelope, and a
// mail reader shows the name, beyond ASCII and however long, from a well-formed From header.
TEST_F(AlarmDelivery, ASenderWrittenWithItsNameIsDeliveredUnderIt) {
    ASSERT_TRUE(load(&scheduler));
    const QString longName = u"Zeiterfassung S\u00fcd \u2013 Werk 3, Tor 2 \u2013 Pforte und "
                             u"Lager Nord (Sp\u00e4tschicht)"_s;
    const struct {
        QString written;
        QString shown;
    } senders[] = {
        {u"Zeiterfassung S\u00fcd <kl@view.test>"_s, u"Zeiterfassung S\u00fcd <kl@view.test>"_s},
        {u"\"Lager, Tor 2\" <kl@view.test>"_s, u"\"Lager, Tor 2\" <kl@view.test>"_s},
        {longName + u" <kl@view.test>"_s, u'"' + longName + u"\" <kl@view.test>"_s},
        {u" kl@view.test "_s, u"kl@view.test"_s},
    };
    for (const auto& sender : senders) {
        app.settings.EmailFrom = sender.written;
        EXPECT_TRUE(scheduler.subSendEmailNotification("Alarm", "x"))
            << sender.written.toStdString();
    }
    const QList<QByteArray> mails = sink.mails();
    const QList<QJsonObject> parsed = sink.parsedMails();
    ASSERT_EQ(parsed.size(), std::size(senders));
    for (qsizetype n = 0; n < parsed.size(); ++n) {
        SCOPED_TRACE(senders[n].written.toStdString());
        EXPECT_TRUE(mails[n].startsWith("MAIL FROM:kl@view.test\n"));
        EXPECT_EQ(parsed[n]["defects"].toArray(), QJsonArray());
        EXPECT_EQ(header(parsed[n], "From").toStdString(), senders[n].shown.toStdString());
        EXPECT_TRUE(header(parsed[n], "Message-ID").endsWith("@view.test>"));
    }
}

// However long the sender's name, no line of the From header passes the 998 octets a relay
// must take whole, and a reader still shows the whole name: a word too long for any line is
// cut into encoded words, between which a reader may show a blank.
TEST_F(AlarmDelivery, ALongSenderNameKeepsTheFromLineWithinWhatARelayTakes) {
    ASSERT_TRUE(load(&scheduler));
    QString words;
    while (words.size() < 1000)
        words += u"Payroll "_s;
    const struct {
        const char* kind;
        QString name;
        bool oneWord;
    } names[] = {
        {"ASCII words", words.trimmed(), false},
        {"one ASCII word", QString(1000, u'P'), true},
        {"ASCII with signs a phrase cannot hold",
         QString(words).replace(u"Payroll"_s, u"Pay,roll"_s).trimmed(), false},
        {"beyond ASCII", QString(1000, u'\u00fc'), true},
    };
    for (const auto& sender : names) {
        app.settings.EmailFrom = sender.name + u" <kl@view.test>"_s;
        EXPECT_TRUE(scheduler.subSendEmailNotification("Alarm", "x")) << sender.kind;
    }
    const QList<QByteArray> mails = sink.mails();
    const QList<QJsonObject> parsed = sink.parsedMails();
    ASSERT_EQ(parsed.size(), std::size(names));
    for (qsizetype n = 0; n < parsed.size(); ++n) {
        SCOPED_TRACE(names[n].kind);
        for (const QByteArray& line : mails[n].split('\n'))
            EXPECT_LE(line.size(), 998 + 1) << "a line a relay may cut: " << line.left(40).data();
        EXPECT_EQ(parsed[n]["defects"].toArray(), QJsonArray());
        QString shown = header(parsed[n], "From");
        shown.remove(u'"');
        if (names[n].oneWord)
            shown.remove(u' ').replace(u"<"_s, u" <"_s);
        EXPECT_EQ(shown.toStdString(), (names[n].name + u" <kl@view.test>"_s).toStdString());
    }
}

// A relay and a mail reader take every mail as it is, whatever its text holds and whatever the
// locale: dated with its zone in English names, a Message-ID of its own, its text in a charset
// they read.
TEST_F(AlarmDelivery, EveryMailIsAWellFormedMessage) {
    ASSERT_TRUE(load(&scheduler));
    const struct {
        const char* name;
        QString body;
    } bodies[] = {
        {"ASCII", "Clock=1.1(Front)\r\n"},
        {"beyond ASCII and Latin-1", u"Clock=1.2(K\u00fcche \u2013 S\u00fcd)\r\n"_s},
        {"a line longer than a relay takes, a blank at its end, a leading dot",
         QString(1200, u'=') + u" \r\n.x\u00e9\r\n"_s},
    };
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto& mail : bodies)
        EXPECT_TRUE(scheduler.subSendEmailNotification("Alarm", mail.body));
    QLocale::setDefault(before);

    const QList<QJsonObject> mails = sink.parsedMails();
    ASSERT_EQ(mails.size(), std::size(bodies));
    QSet<QString> ids;
    for (qsizetype n = 0; n < mails.size(); ++n) {
        SCOPED_TRACE(bodies[n].name);
        for (const QByteArray& line : sink.mails()[n].split('\n')) {
            EXPECT_LE(line.size(), 998 + 1) << "a line a relay may cut";
            EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c > 0; }))
                << "an 8-bit byte the server was not told of";
        }
        const QJsonObject& mail = mails[n];
        EXPECT_EQ(mail["error"], QJsonValue::Undefined) << mail["error"].toString().toStdString();
        EXPECT_EQ(mail["defects"].toArray(), QJsonArray());
        EXPECT_EQ(qint64(mail["date"].toDouble()), platform::Clock::now().toSecsSinceEpoch());
        EXPECT_TRUE(header(mail, "Date").startsWith("Sat, 05 Mar 2022 08:01:00 "))
            << header(mail, "Date").toStdString();
        const QString id = header(mail, "Message-ID");
        EXPECT_TRUE(QRegularExpression("^<[^<>@\\s]+@site>$").match(id).hasMatch())
            << id.toStdString();
        ids << id;
        EXPECT_EQ(header(mail, "MIME-Version"), "1.0");
        EXPECT_EQ(mail["content_type"], "text/plain");
        EXPECT_EQ(mail["charset"], "utf-8");
        // The body as sent, the line of its sending time before it, and the empty line the
        // mail ends with.
        EXPECT_EQ(mail["body"].toString().toStdString(),
                  ("[Alarm sent to mail server at 08:01 05/03/2022]\n" +
                   QString(bodies[n].body).replace("\r\n", "\n") + "\n\n")
                      .toStdString());
    }
    EXPECT_EQ(ids.size(), mails.size());
}

// However many copies, and however long their addresses, the mail holds the one Cc field a
// message may, naming every copy, and every recipient is in the envelope.
TEST_F(AlarmDelivery, EveryCopyIsNamedInTheOneCcField) {
    ASSERT_TRUE(load(&scheduler));
    const QString longName = QString(60, u'c');
    const QStringList cases[] = {
        {"b@x", "d@x"}, {longName + "1@x", longName + "2@x", longName + "3@x", longName + "4@x"}};
    for (const QStringList& copies : cases) {
        for (qsizetype n = 0; n < copies.size(); ++n) {
            app.settings.EmailTo[size_t(n + 1)] = copies[n];
            app.settings.EmailToEnabled[size_t(n + 1)] = true;
        }
        EXPECT_TRUE(scheduler.subSendEmailNotification("Alarm", "x"));
    }
    const QList<QJsonObject> parsed = sink.parsedMails();
    ASSERT_EQ(parsed.size(), std::size(cases));
    for (qsizetype n = 0; n < parsed.size(); ++n) {
        SCOPED_TRACE(n);
        const QByteArray mail = sink.mails()[n];
        EXPECT_EQ(mail.count("\nCC: "), 1) << mail.toStdString();
        for (const QString& copy : cases[n])
            EXPECT_TRUE(mail.contains("RCPT TO:" + copy.toLatin1() + "\n"));
        EXPECT_EQ(parsed[n]["defects"].toArray(), QJsonArray());
        EXPECT_EQ(header(parsed[n], "Cc").toStdString(), cases[n].join(", ").toStdString());
        for (const QByteArray& line : mail.split('\n')) {
            if (line.startsWith("CC: ") || line.startsWith(' ')) {
                EXPECT_LE(line.size(), 78 + 1) << line.toStdString();
            }
        }
    }
}

// A capped alarm goes silent after its last mail: each of its mails tells the reader so, and
// how the alarm is ended, so the silence is not taken for an all-clear. An immediate alarm,
// which is mailed at every run, and the re-arm mail need not.
TEST_F(AlarmDelivery, EachMailOfACappedAlarmSaysHowItEnds) {
    ASSERT_TRUE(load(&scheduler));
    failedSequence("0");
    cappedAlarmToItsReArm();
    const QList<QJsonObject> mails = sink.parsedMails();
    const QString ending = " about errors, old or new, until the alarm is acknowledged with the "
                           "\"Acknowledge Alarm\" button at the top of the Kestrelink window, or "
                           "is re-armed ";
    const struct {
        const char* name;
        QString says;
    } expected[] = {
        {"immediate", {}},
        {"first", "This alarm is mailed up to 3 times, unless it is acknowledged (this is mail 1 "
                  "of 3). After the last mail, no mail is sent" +
                      ending + "1 hour after the last mail."},
        {"second", "(this is mail 2 of 3)"},
        {"third", "This is the last mail of this alarm (mail 3 of 3). From now on no mail is sent" +
                      ending + "in 1 hour."},
        {"re-arm", {}},
    };
    ASSERT_EQ(mails.size(), std::size(expected));
    for (qsizetype n = 0; n < mails.size(); ++n) {
        SCOPED_TRACE(expected[n].name);
        const QString body = mails[n]["body"].toString();
        if (expected[n].says.isEmpty()) {
            EXPECT_FALSE(body.contains("Acknowledge Alarm")) << body.toStdString();
        } else {
            EXPECT_TRUE(body.contains(expected[n].says)) << body.toStdString();
            EXPECT_TRUE(body.contains("Clock=1.1(Front) Command=STA -STATUS\n"));
        }
    }
}

// The help's account of Capped Mode is the alarm as the server receives it: the number of its
// mails and their headings before the silence, the re-arm mail's, and the button that ends it.
TEST_F(AlarmDelivery, TheHelpTellsACappedAlarmAsItIsMailed) {
    ASSERT_TRUE(load(&scheduler));
    cappedAlarmToItsReArm();
    QStringList headings;
    for (const QJsonObject& mail : sink.parsedMails())
        headings << header(mail, "Subject").section(u':', 0, 0);
    ASSERT_EQ(headings.size(), 4);
    EXPECT_EQ(headings.last(), "RE-ARM of WARNING NOTIFICATIONS");
    const QString help = cappedModeHelp();
    EXPECT_TRUE(help.contains("After these three mails no mail is sent")) << help.toStdString();
    for (const QString& heading : headings.mid(1))
        EXPECT_TRUE(help.contains('"' + heading + '"')) << heading.toStdString();
    EXPECT_TRUE(help.contains('"' + scheduler::AcknowledgeAlarmCaption + "\" button"));
}

TEST_F(AlarmDelivery, ExitInRepeatModeMailsTheClosure) {
    ASSERT_TRUE(load(&scheduler));
    dashboard->unload();
    ASSERT_EQ(sink.mails().size(), 1);
    const QByteArray mail = sink.mails()[0];
    EXPECT_TRUE(mail.contains("\r\nSUBJECT: WARNING NOTIFICATION: Kestrelink has been closed\r\n"));
    EXPECT_TRUE(mail.contains("]\r\nKestrelink has been closed at 08:01 05/03/2022\r\n"));
    EXPECT_TRUE(auditLog().contains("Alarm mail \"WARNING NOTIFICATION: Kestrelink has been "
                                    "closed\" sent to 127.0.0.1"));
}

TEST_F(AlarmDelivery, TheExitAskedForOnTheDashboardMailsTheClosure) {
    ASSERT_TRUE(load(&scheduler));
    dashboard->startDashboardMode();
    dashboard->butStdApp_Click(comms::Dashboard::ExitRequestIndex);
    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_TRUE(sink.mails()[0].contains("SUBJECT: WARNING NOTIFICATION: Kestrelink has been "
                                         "closed\r\n"));
}

// A calling program may start a run every few minutes: its end is no closure of the
// unattended program, so it mails nothing.
TEST_F(AlarmDelivery, ACommandLineRunMailsNoClosure) {
    ASSERT_TRUE(load(&scheduler));
    dashboard->runCommandLine("STATUS");
    EXPECT_TRUE(sink.mails().isEmpty());
    EXPECT_FALSE(auditLog().contains("has been closed"));
}

TEST_F(AlarmDelivery, TheDashboardsLoadEndsAnAlarmLeftActive) {
    app.alarm.AlarmActive = true;
    app.alarm.AlarmMailCount = 2;
    ASSERT_TRUE(load(&scheduler));
    EXPECT_FALSE(app.alarm.AlarmActive);
    EXPECT_EQ(app.alarm.AlarmMailCount, 0);
}

// A mail the relay takes nothing of (a recipient longer than it takes) is said on the alarm
// icon, not only in the audit log, until a mail reaches every recipient.
TEST_F(AlarmDelivery, AMailThatWentToNobodyIsSaidOnTheAlarmIcon) {
    ASSERT_TRUE(load(&scheduler));
    app.settings.EmailTo[0] = QString(1000, u'o') + u"@x"_s;
    EXPECT_FALSE(scheduler.subSendEmailNotification("Alarm", "x"));
    schedule.tmrSystem_Timer();
    EXPECT_TRUE(schedule.view().alarmMailFault.startsWith("Alarm mail \"Alarm\" was not sent: "))
        << schedule.view().alarmMailFault.toStdString();

    app.settings.EmailTo[0] = "ops@x";
    EXPECT_TRUE(scheduler.subSendEmailNotification("Alarm", "x"));
    schedule.tmrSystem_Timer();
    EXPECT_EQ(schedule.view().alarmMailFault, QString());
}

// A relay that answers a mail's text late, once the test releases it.
class LateRelay : public AlarmDelivery {
protected:
    LateRelay() { sinkMode = SmtpSink::Mode::Late; }
};

// STOP pressed during the run's end mail, after its text went out, while the relay is late with
// its answer: the window is freed at once, the answer is waited for beside, within the mail's
// own bound, and the mail is delivered once and not said as not sent.
TEST_F(LateRelay, AStopAfterTheMailsTextWaitsBesideForTheRelaysAnswer) {
    ASSERT_TRUE(load(&scheduler));
    QTimer stopOnceHeld;
    QObject::connect(&stopOnceHeld, &QTimer::timeout, [this] {
        if (sink.heldMails() == 1)
            app.flags.StopRequested = true;
    });
    stopOnceHeld.start(10);
    failedSequence("0");
    stopOnceHeld.stop();
    ASSERT_TRUE(app.flags.StopRequested);
    EXPECT_TRUE(sink.mails().isEmpty());

    sink.release();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !mailer.sending(); }, GenerousWaitMs));
    EXPECT_EQ(sink.mails().size(), 1);
    EXPECT_FALSE(app.messageLog.text().contains("not sent")) << app.messageLog.text().toStdString();
    EXPECT_TRUE(auditLog().contains("Alarm mail \"" + scheduler::ErrorAlarmSubject.toLatin1() +
                                    "\" sent to 127.0.0.1"));
}

} // namespace
} // namespace kl::test
