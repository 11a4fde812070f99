/*
 * Tests the alarm mailer's SMTP exchange against a recording server, and the SMTP text helpers
 * beneath it. The fixture tests call mailer.send and compare the lines the server received with
 * dialogue(), which rebuilds the exact client side of a successful exchange. Parameterised suites
 * cover body shaping, settings that stop a mail before any connection, and refusals at each step.
 * Further tests cover silent, closing and absent servers, a send asked for during another, and a
 * server whose reply never ends. The SmtpText tests check the reply reader and the date,
 * Message-ID and HELO helpers on their own.
 */
#include <functional>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include "base/run_log_feed.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/mail_fixture.h"
#include "scheduler/smtp_client.h"
#include "scheduler/smtp_message.h"
#include "scheduler/smtp_text.h"
#include "support/child_process.h"
#include "support/generous_wait.h"
#include "support/peak_memory.h"

namespace kl::test {
namespace {

using scheduler::smtpHeloName;
using scheduler::SmtpReplyReader;

// Dereferences the parsed result unchecked, so callers pass only literal addresses that parse.
platform::net::IpAddress address(const char* text) {
    return *platform::net::IpAddress::fromText(QString::fromLatin1(text));
}

// Only the client's lines appear, since the recorder keeps what it received. The HELO name comes
// from the same helper the mailer uses, with the local host name and loopback, so the expectation
// follows the machine the test runs on.
QList<QByteArray> dialogue(const QString& from, const QStringList& envelope,
                           const QStringList& headers, const QStringList& body) {
    QList<QByteArray> lines = {
        "HELO " + smtpHeloName(QHostInfo::localHostName(), address("127.0.0.1")).toLatin1(),
        "MAIL FROM:<" + from.toLatin1() + ">"};
    for (const QString& to : envelope)
        lines << "RCPT TO:<" + to.toLatin1() + ">";
    // The From header is written first, then the caller's To/CC headers in the order given, then
    // the fixed headers.
    lines << "DATA"
          << "FROM: " + from.toLatin1();
    for (const QString& header : headers)
        lines << header.toLatin1();
    // The blank line ends the headers; the bracketed time line is always sent before the body.
    lines << "SUBJECT: Alarm"
          << "MIME-Version: 1.0"
          << "Content-Type: text/plain; charset=UTF-8"
          << "Content-Transfer-Encoding: 7bit"
          << "X-Priority: 3"
          << "X-MSMail-Priority: Normal"
          << ""
          << "[Alarm sent to mail server at 08:01 05/03/2022]";
    for (const QString& line : body)
        lines << line.toLatin1();
    // The mailer closes the text with a line break of its own, so a body already ending in CRLF
    // gives two empty lines, as in the first test. "." ends DATA and QUIT ends the session.
    lines << ""
          << "."
          << "QUIT";
    return lines;
}

using MailDialogue = MailFixture;

// A sole primary recipient gives no CC header.
TEST_F(MailDialogue, OnlyThePrimaryRecipientGivesOneRcptAndATOHeader) {
    EXPECT_TRUE(mailer.send("Alarm", "Clock=1.1(Front)\r\n"));
    EXPECT_EQ(sentLines(),
              dialogue("alarm@site", {"ops@x"}, {"TO: ops@x"}, {"Clock=1.1(Front)", ""}));
    EXPECT_TRUE(auditLog().contains("Alarm mail \"Alarm\" sent to 127.0.0.1"));
}

// Without a primary recipient, disabled or left empty, the copies stay copies and the To
// header names an empty group: a mail without one is counted against by spam filters.
TEST_F(MailDialogue, CopiesOnlyGiveOneCCHeaderAndAToOfNobody) {
    // Slots 2 and 4 are copies; slot 0 is the fixture's primary, ops@x.
    app.settings.EmailTo[2] = "b@x";
    app.settings.EmailToEnabled[2] = true;
    app.settings.EmailTo[4] = "d@x";
    app.settings.EmailToEnabled[4] = true;
    // Two ways of having no primary, tried in turn; the second sets a single space, which counts
    // as empty once trimmed.
    const std::function<void()> noPrimary[] = {[this] { app.settings.EmailToEnabled[0] = false; },
                                               [this] {
                                                   app.settings.EmailTo[0] = " ";
                                               }};
    for (const auto& leaveOut : noPrimary) {
        // Cleared so that each pass compares only its own exchange.
        recorder.lines.clear();
        leaveOut();
        EXPECT_TRUE(mailer.send("Alarm", "x"));
        EXPECT_EQ(sentLines(), dialogue("alarm@site", {"b@x", "d@x"},
                                        {"TO: undisclosed-recipients:;", "CC: b@x, d@x"}, {"x"}));
    }
}

// Spaces around addresses must not reach MAIL FROM, RCPT TO or the headers.
TEST_F(MailDialogue, AddressesAreTrimmedEverywhere) {
    app.settings.EmailFrom = " alarm@site ";
    app.settings.EmailTo[0] = " ops@x ";
    app.settings.EmailTo[1] = "  cc@x";
    app.settings.EmailToEnabled[1] = true;
    EXPECT_TRUE(mailer.send("Alarm", "x"));
    EXPECT_EQ(sentLines(),
              dialogue("alarm@site", {"ops@x", "cc@x"}, {"TO: ops@x", "CC: cc@x"}, {"x"}));
}

// body is what the caller passes; sent lists the lines expected between the time line and the
// mailer's own closing blank line.
struct BodyCase {
    const char* name;
    QString body;
    QStringList sent;
};

// Gives googletest the case name in failure output instead of raw bytes.
void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class MailBodies : public MailFixture, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(MailBodies, ReachTheServerLineByLine) {
    EXPECT_TRUE(mailer.send("Alarm", GetParam().body));
    EXPECT_EQ(sentLines(), dialogue("alarm@site", {"ops@x"}, {"TO: ops@x"}, GetParam().sent));
}

// A leading dot is doubled so the server does not take the line as the end of DATA: ".x" becomes
// "..x" and a lone "." becomes "..". A bare CR or LF each end a line, so "a\rb\nc" gives three
// lines.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MailBodies,
    ::testing::Values(BodyCase{"EmptyStillGivesTheTimeLine", "", {""}},
                      BodyCase{"LeadingDotIsDoubled", ".x\r\n.\r\n", {"..x", "..", ""}},
                      BodyCase{"BareLineEndsBecomeCRLF", "a\rb\nc", {"a", "b", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The recorder sends each reply in pieces; the send must still wait for a whole reply before the
// next command.
TEST_F(MailDialogue, SplitRepliesAreReadWhole) {
    recorder.splitReplies = true;
    EXPECT_TRUE(mailer.send("Alarm", "x"));
    EXPECT_EQ(sentLines(), dialogue("alarm@site", {"ops@x"}, {"TO: ops@x"}, {"x"}));
}

// Dropping CR and LF keeps the injected Bcc inside the subject text rather than on a header line
// of its own.
TEST_F(MailDialogue, SubjectLosesItsLineEnds) {
    EXPECT_TRUE(mailer.send("Al\r\nBcc: evil@x\r\narm", "x"));
    EXPECT_TRUE(recorder.lines.contains("SUBJECT: AlBcc: evil@xarm"));
    EXPECT_FALSE(recorder.lines.contains("Bcc: evil@x"));
}

// The bad recipient is dropped alone: the primary is still mailed and the send still succeeds.
TEST_F(MailDialogue, RecipientWithAControlCharacterIsLeftOut) {
    app.settings.EmailTo[1] = "evil@x>\nRCPT TO:<more@x";
    app.settings.EmailToEnabled[1] = true;
    EXPECT_TRUE(mailer.send("Alarm", "x"));
    EXPECT_EQ(sentLines(), dialogue("alarm@site", {"ops@x"}, {"TO: ops@x"}, {"x"}));
    EXPECT_TRUE(auditLog().contains("a recipient holding a control character was left out"));
}

// change edits the settings before the send; why is the reason expected at the end of the audit
// line.
struct UnsentCase {
    const char* name;
    std::function<void(model::SettingsRecord&)> change;
    const char* why;
};

void PrintTo(const UnsentCase& c, std::ostream* os) {
    *os << c.name;
}

class Unsent : public MailFixture, public ::testing::WithParamInterface<UnsentCase> {};

TEST_P(Unsent, MailsNeverReachTheServer) {
    GetParam().change(app.settings);
    EXPECT_FALSE(mailer.send("Alarm", "x"));
    // No connection at all: every one of these checks happens before the server is contacted.
    EXPECT_EQ(recorder.connections, 0);
    EXPECT_TRUE(
        auditLog().contains(QByteArray("Alarm mail \"Alarm\" not sent: ") + GetParam().why));
}

// In the ASCII case the expected reason names only the address inside the angle brackets, not the
// display name. It is a byte string, with the letter written as a hex escape, split so the
// following 'd' is not read into that escape. The long address is 250 + 5 = 255 characters, one
// over the limit. Disabling slot 0 leaves no enabled recipient in the fixture's settings.
INSTANTIATE_TEST_SUITE_P(
    Settings, Unsent,
    ::testing::Values(UnsentCase{"SenderWithALineEnd",
                                 [](auto& s) { s.EmailFrom = "alarm@site>\r\nRCPT TO:<evil@x"; },
                                 "the sender address holds a control character"},
                      UnsentCase{"SenderThatIsNoAddress",
                                 [](auto& s) { s.EmailFrom = "alarm@site SIZE=1 BODY=8BITMIME"; },
                                 "the sender \"alarm@site SIZE=1 BODY=8BITMIME\" is no address"},
                      UnsentCase{"SenderAddressBeyondAscii",
                                 [](auto& s) { s.EmailFrom = "S\u00fcd <alarm@s\u00fcd.test>"; },
                                 "the sender address \"alarm@s\xfc"
                                 "d.test\" holds a letter "
                                 "beyond ASCII, which plain SMTP cannot carry"},
                      UnsentCase{"SenderAddressTooLong",
                                 [](auto& s) { s.EmailFrom = QString(250, 'a') + "@site"; },
                                 "the sender address is longer than the 254 characters a mail "
                                 "server takes"},
                      UnsentCase{"PortThatIsNoNumber", [](auto& s) { s.EmailServerPort = "smtp"; },
                                 "the mail server port \"smtp\" is no port number"},
                      UnsentCase{"NoRecipientEnabled", [](auto& s) { s.EmailToEnabled[0] = false; },
                                 "no recipient is enabled"}),
    [](const auto& info) { return std::string(info.param.name); });

// command is the prefix the recorder answers with reply; lastSent is the prefix of the line
// expected just before QUIT.
struct RefusalCase {
    const char* name;
    QByteArray command;
    QByteArray reply;
    QByteArray lastSent;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class Refusals : public MailFixture, public ::testing::WithParamInterface<RefusalCase> {};

// Said with the server's reply in the audit log, and said in the run's words too: a
// command-line run's run log and the dashboard's progress lines.
TEST_P(Refusals, EndWithQuitAndAreSaidWithTheServersReply) {
    const RefusalCase& c = GetParam();
    recorder.answer(c.command, c.reply);
    QStringList runLog;
    const base::RunLogFeed feed(app.reporter, [&runLog](const QString& line) { runLog << line; });
    EXPECT_FALSE(mailer.send("Alarm", "x"));
    const QString said = "Alarm mail \"Alarm\" not sent: the server refused";
    EXPECT_TRUE(runLog.join('\n').contains(said)) << runLog.join('\n').toStdString();
    EXPECT_TRUE(app.messageLog.text().contains(said));
    // At least the refused command and the QUIT.
    ASSERT_GE(recorder.lines.size(), 2);
    EXPECT_EQ(recorder.lines.last(), "QUIT");
    // The line before QUIT is the refused one, so nothing else is sent after a refusal.
    EXPECT_TRUE(recorder.lines[recorder.lines.size() - 2].startsWith(c.lastSent));
    EXPECT_TRUE(auditLog().contains("Alarm mail \"Alarm\" not sent: the server refused"));
    // trimmed drops the reply's CRLF, which the audit log does not keep.
    EXPECT_TRUE(auditLog().contains(c.reply.trimmed()));
}

// With one recipient, refusing it leaves none, so the client quits before DATA. "Text" refuses the
// "." that ends the message.
INSTANTIATE_TEST_SUITE_P(
    Steps, Refusals,
    ::testing::Values(
        RefusalCase{"Helo", "HELO", "501 5.5.4 bad HELO\r\n", "HELO"},
        RefusalCase{"Mail", "MAIL", "550 5.1.0 sender refused\r\n", "MAIL FROM:<alarm@site>"},
        RefusalCase{"EveryRecipient", "RCPT", "550 5.1.1 no such user\r\n", "RCPT TO:<ops@x>"},
        RefusalCase{"Data", "DATA", "503 5.5.1 no valid recipients\r\n", "DATA"},
        RefusalCase{"Text", ".", "552 5.3.4 message too big\r\n", "."}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty command matches the greeting; a refused greeting gets no HELO, only QUIT.
TEST_F(MailDialogue, RefusedGreetingSendsOnlyQuit) {
    recorder.answer("", "554 go away\r\n");
    EXPECT_FALSE(mailer.send("Alarm", "x"));
    EXPECT_EQ(sentLines(), QList<QByteArray>{"QUIT"});
}

// One refused recipient out of two: the mail is still delivered to the other and send returns
// true.
TEST_F(MailDialogue, OneRefusedRecipientLeavesTheOthers) {
    app.settings.EmailTo[1] = "gone@x";
    app.settings.EmailToEnabled[1] = true;
    recorder.answer("RCPT TO:<gone@x>", "550 5.1.1 <gone@x> unknown\r\n");
    EXPECT_TRUE(mailer.send("Alarm", "x"));
    EXPECT_TRUE(recorder.lines.contains("."));
    EXPECT_TRUE(auditLog().contains("550 5.1.1 <gone@x> unknown"));
    // The alarm icon says it too, until a mail reaches every recipient.
    EXPECT_TRUE(app.alarm.LastMailTrouble.startsWith(
        "Alarm mail \"Alarm\" did not reach every recipient: the server refused \"RCPT "
        "TO:<gone@x>\": 550 5.1.1 <gone@x> unknown"))
        << app.alarm.LastMailTrouble.toStdString();
    // The next mail that reaches every recipient clears the trouble.
    app.settings.EmailToEnabled[1] = false;
    EXPECT_TRUE(mailer.send("Alarm", "x"));
    EXPECT_TRUE(app.alarm.LastMailTrouble.isEmpty());
}

// An empty answer leaves MAIL unanswered. The audit text shows the fixture's mailer waits 0.3 s
// for a reply.
TEST_F(MailDialogue, SilentServerEndsTheSendWithinTheLimitWhileEventsRun) {
    recorder.answer("MAIL", "");
    int ticks = 0;
    // More than 5 ticks of a 10 ms timer show the send runs the event loop while it waits rather
    // than blocking.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(mailer.send("Alarm", "x"));
    EXPECT_LT(took.elapsed(), kl::test::GenerousWait.count());
    EXPECT_GT(ticks, 5);
    // No QUIT after a time-out: the exchange is abandoned rather than closed politely.
    EXPECT_FALSE(recorder.lines.contains("QUIT"));
    EXPECT_TRUE(auditLog().contains("no reply to \"MAIL FROM:<alarm@site>\" within 0.3 s"));
}

// A wait of the caller's with a limit of its own (the exit's for the closure mail) ends the
// exchange as a time-out, in its own words: nobody pressed STOP.
TEST_F(MailDialogue, ACallersLimitEndsTheSendAsATimeOut) {
    recorder.answer("MAIL", "");
    // Its own 30 s limit is far past the wait's 2 s, so only the wait's limit can end this
    // exchange.
    scheduler::AlarmMailer patient{app, std::chrono::seconds(30)};
    const QDeadlineTimer deadline(std::chrono::seconds(2));
    // bounded is not passed to send; the test expects its limit to end the exchange all the same,
    // with its reason in the audit log.
    const platform::AbandonableWait bounded([&deadline] { return deadline.hasExpired(); },
                                            "timed out at the test's limit of 2 s");
    QElapsedTimer took;
    took.start();
    // The last argument never asks to stop, so nothing here is a STOP.
    EXPECT_FALSE(patient.send("Alarm", "x", [] { return false; }));
    EXPECT_LT(took.elapsed(), kl::test::GenerousWait.count());
    EXPECT_TRUE(auditLog().contains("\"Alarm\" not sent: timed out at the test's limit of 2 s "
                                    "while waiting for the reply to \"MAIL FROM:<alarm@site>\""))
        << auditLog().toStdString();
    EXPECT_FALSE(auditLog().contains("stopped"));
}

TEST_F(MailDialogue, ClosedConnectionEndsTheSend) {
    // Close makes the recorder drop the connection on DATA instead of replying.
    recorder.answer("DATA", SmtpRecorder::Close);
    EXPECT_FALSE(mailer.send("Alarm", "x"));
    EXPECT_TRUE(auditLog().contains("the server closed the connection after \"DATA\""));
}

TEST_F(MailDialogue, NoServerListeningFailsAtOnce) {
    // Port 1 is taken to have nothing listening, so the connect fails at once rather than waiting
    // out the limit.
    app.settings.EmailServerPort = "1";
    EXPECT_FALSE(mailer.send("Alarm", "x"));
    EXPECT_TRUE(auditLog().contains("no connection to 127.0.0.1:1"));
}

TEST_F(MailDialogue, SendAskedForDuringAnExchangeFollowsItOnTheSameSocket) {
    bool queued = true;
    // The zero-delay timer fires inside the first send's wait for replies. That nested send
    // returns false because it is only queued, yet its mail follows once the first is done.
    QTimer::singleShot(0, [&] { queued = mailer.send("Second", "y"); });
    EXPECT_TRUE(mailer.send("First", "x"));
    EXPECT_FALSE(queued);
    EXPECT_EQ(subjects(), QStringList({"First", "Second"}));
    EXPECT_EQ(recorder.connections, 2);
    // Two connections, never more than one open at a time.
    EXPECT_EQ(recorder.mostAtOnce, 1);
    EXPECT_TRUE(auditLog().contains("Alarm mail \"Second\" sent to 127.0.0.1"));
}

// A server whose reply never ends: the send fails once the reply passes its bound, with the
// memory held far below what the server sent.
TEST(SmtpEndlessReply, FailsAtTheBoundWithMemoryBounded) {
    // Each mode of the script is run in turn; SCOPED_TRACE names it in any failure.
    for (const char* mode : {"line", "lines"}) {
        SCOPED_TRACE(mode);
        QProcess peer;
        quint16 port = 0;
        QString failure;
        ASSERT_TRUE(startPythonServer(peer, KL_SMTP_ENDLESS_REPLY_SCRIPT, {mode}, port, failure))
            << failure.toStdString();
        // Resets the peak so the check below measures only this send.
        ASSERT_TRUE(resetPeak());
        // A 30 s limit, so the reply bound and not a time-out ends the send.
        scheduler::SmtpClient client{30s};
        const scheduler::SmtpOutcome outcome =
            client.send({"127.0.0.1", port, "alarm@site", "ops@x", {}, "Alarm", "x", {}});
        // The server is stopped before the checks so it does not outlive a failing case.
        stopChildProcess(peer);
        EXPECT_FALSE(outcome.delivered);
        EXPECT_EQ(outcome.failure,
                  "the server's reply to the connection ran over 64 KiB or 100 lines");
        const qint64 peak = peakMiB();
        EXPECT_GT(peak, 0);
        // The peak must stay under 100 MiB while the server keeps sending.
        EXPECT_LT(peak, 100);
    }
}

// The bounds are 100 lines and 64 KiB (65536 bytes) per reply.
TEST(SmtpText, OneReplyHoldsAtMost64KiBAnd100Lines) {
    const auto lines = [](int count) {
        QByteArray reply;
        for (int i = 1; i < count; ++i)
            reply += "250-line\r\n";
        return reply + "250 last\r\n";
    };
    // "250 " and the line end around a text that fills the reply to `bytes`.
    const auto sized = [](int bytes) {
        // "250 " and CRLF make 6 bytes, so sized(65536) is exactly 65536 bytes long.
        return "250 " + QByteArray(bytes - 6, 'x') + "\r\n";
    };
    const struct {
        const char* name;
        QByteArray bytes;
        bool taken;
    } cases[] = {
        {"100 lines", lines(100), true},
        {"101 lines", lines(101), false},
        {"64 KiB", sized(65536), true},
        {"64 KiB and a byte", sized(65537), false},
        {"64 KiB and a byte, no line end yet", "250 " + QByteArray(65533, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpReplyReader reader;
        // Fed in small pieces, as a slow server sends it.
        for (qsizetype at = 0; at < c.bytes.size(); at += 1000)
            reader.feed(c.bytes.mid(at, 1000));
        EXPECT_EQ(reader.hasReply(), c.taken);
        EXPECT_EQ(reader.overran(), !c.taken);
        if (c.taken) {
            EXPECT_EQ(reader.takeReply().code, 250);
        }
        // Nothing after an overrun is read.
        reader.feed("354 go on\r\n");
        EXPECT_EQ(reader.hasReply(), c.taken);
    }
}

// RFC 5322's form, in English whatever the locale, with the zone's offset.
TEST(SmtpText, DatesNameTheirZoneInEnglishWhateverTheLocale) {
    // The default locale is saved, set to French so day and month names would differ if the helper
    // used it, and restored at the end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const struct {
        int secondsAheadOfUtc;
        const char* date;
    } cases[] = {
        {0, "Sat, 05 Mar 2022 08:01:30 +0000"},
        {5 * 3600 + 1800, "Sat, 05 Mar 2022 08:01:30 +0530"},
        {-(3 * 3600 + 1800), "Sat, 05 Mar 2022 08:01:30 -0330"},
    };
    for (const auto& c : cases) {
        const QDateTime at(QDate(2022, 3, 5), QTime(8, 1, 30), QTimeZone(c.secondsAheadOfUtc));
        EXPECT_EQ(scheduler::smtpDate(at), c.date);
    }
    QLocale::setDefault(before);
}

// Every id differs, even at one instant, and names the sender's domain where it can.
TEST(SmtpText, MessageIdsDifferAndNameTheSendersDomain) {
    const QDateTime at(QDate(2022, 3, 5), QTime(8, 1, 30));
    const struct {
        const char* from;
        const char* hostName;
        const char* right;
    } cases[] = {
        {"alarm@site.example", "host.lan", "@site.example>"},
        {" alarm@site ", "host.lan", "@site>"},
        {"alarm", "host.lan", "@host.lan>"},
        {"alarm@[10.0.0.1]", "host", "@host>"},
        {"alarm@", "no host", "@localhost>"},
    };
    QSet<QString> ids;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const QString id = scheduler::smtpMessageId(at, c.from, c.hostName);
        // The part before @ may hold only letters, digits and dots.
        EXPECT_TRUE(QRegularExpression("^<[A-Za-z0-9.]+@[^@<> ]+>$").match(id).hasMatch())
            << id.toStdString();
        EXPECT_TRUE(id.endsWith(c.right)) << id.toStdString();
        ids << id;
    }
    EXPECT_EQ(ids.size(), std::size(cases));
}

// A single-label or empty name is replaced by the address literal. The name with an underscore is
// refused and gives the IPv6 form, and an IPv4-mapped address is written as plain IPv4.
TEST(SmtpText, HeloNamesAFullDomainOrTheAddress) {
    EXPECT_EQ(smtpHeloName("host.example.org", address("127.0.0.1")), "host.example.org");
    EXPECT_EQ(smtpHeloName("host", address("127.0.0.1")), "[127.0.0.1]");
    EXPECT_EQ(smtpHeloName("", address("127.0.0.1")), "[127.0.0.1]");
    EXPECT_EQ(smtpHeloName("bad_name.org", address("::1")), "[IPv6:::1]");
    EXPECT_EQ(smtpHeloName("h", address("::ffff:127.0.0.2")), "[127.0.0.2]");
}

// The first reply arrives over two feeds and is held back until its last line ("250 " with a
// space) comes.
TEST(SmtpText, RepliesAreReadWholeWithTheirCodes) {
    scheduler::SmtpReplyReader reader;
    reader.feed("250-first\r\n250-sec");
    EXPECT_FALSE(reader.hasReply());
    reader.feed("ond\r\n250 last\r\n354\r\nno code\n");
    ASSERT_TRUE(reader.hasReply());
    scheduler::SmtpReply reply = reader.takeReply();
    EXPECT_EQ(reply.code, 250);
    // Continuation texts are joined with single spaces.
    EXPECT_EQ(reply.text, "first second last");
    reply = reader.takeReply();
    EXPECT_EQ(reply.code, 354);
    reply = reader.takeReply();
    // A line without a code, ended by a bare LF, still gives a reply, with code 0, which is not
    // positive.
    EXPECT_EQ(reply.code, 0);
    EXPECT_FALSE(reply.positive());
    EXPECT_FALSE(reader.hasReply());
}

} // namespace
} // namespace kl::test
