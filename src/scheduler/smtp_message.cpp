#include "scheduler/smtp_message.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <QCoreApplication>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "scheduler/mail_sender.h"
#include "scheduler/smtp_text.h"

namespace kl::scheduler {

namespace {

using namespace Qt::StringLiterals;

// The longest line a relay must take whole, without its CR LF.
constexpr qsizetype LongestPlainLine = 998;
// The longest header line every mail reader shows whole, without its CR LF.
constexpr qsizetype LongestShownLine = 78;
// The longest line quoted-printable writes before its soft line break "=".
constexpr qsizetype LongestQuotedLine = 75;

// The message's lines in UTF-8, split at every line end (CR LF, or a CR or LF alone).
QByteArrayList bodyLines(const QString& message) {
    QString text = message;
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    QByteArrayList lines;
    for (const QString& line : text.split(u'\n'))
        lines << line.toUtf8();
    return lines;
}

// ASCII without NUL, short enough for every relay: sent as it is.
bool plainLine(const QByteArray& line) {
    return line.size() <= LongestPlainLine &&
           std::all_of(line.begin(), line.end(), [](char c) { return c > 0; });
}

// `line` in quoted-printable: the lines it takes, all but the last ending in a soft break.
QByteArrayList quotedPrintable(const QByteArray& line) {
    QByteArrayList lines{QByteArray()};
    for (qsizetype at = 0; at < line.size(); ++at) {
        const auto byte = uchar(line[at]);
        const bool blank = byte == ' ' || byte == '\t';
        // A blank at the line's end would be dropped on the way: it is written as a code.
        const bool literal =
            (byte > ' ' && byte < 0x7F && byte != '=') || (blank && at + 1 < line.size());
        const QByteArray piece =
            literal ? QByteArray(1, char(byte)) : '=' + QByteArray(1, char(byte)).toHex().toUpper();
        if (lines.last().size() + piece.size() > LongestQuotedLine) {
            lines.last() += '=';
            lines << QByteArray();
        }
        lines.last() += piece;
    }
    return lines;
}

// The one Cc field a message may hold, naming every copy; folded between two addresses where
// its line would pass the length every reader shows whole.
QByteArrayList copiesField(const QStringList& copies) {
    QByteArrayList lines{"CC: " + copies.first().toLatin1()};
    for (qsizetype n = 1; n < copies.size(); ++n) {
        const QByteArray address = copies[n].toLatin1();
        lines.last() += ',';
        if (lines.last().size() + 1 + address.size() > LongestShownLine)
            lines << QByteArray();
        lines.last() += ' ' + address;
    }
    return lines;
}

// Letters, digits, hyphens and underscores in labels joined by dots: a dot-atom every mail
// reader takes on the right of a Message-ID.
bool isDotAtom(const QString& text) {
    static const QRegularExpression atoms(u"^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*$"_s);
    return text.size() <= 253 && atoms.match(text).hasMatch();
}

} // namespace

QByteArray smtpMessageText(const SmtpMessage& mail, const QString& to, const QStringList& copies,
                           const QDateTime& sentAt, const QString& hostName) {
    const QByteArrayList body = bodyLines(mail.message);
    const bool plain = std::all_of(body.begin(), body.end(), plainLine);
    const MailSender sender = mailSenderOf(mail.from);
    QByteArrayList lines{"FROM: " + fromHeaderValue(sender)};
    // Without a primary recipient the copies stay copies and the To header names an empty
    // group: spam filters count a missing To header against a mail.
    lines << "TO: " + (to.isEmpty() ? QByteArray("undisclosed-recipients:;") : to.toLatin1());
    if (!copies.isEmpty())
        lines << copiesField(copies);
    lines << "SUBJECT: " + smtpSubjectLine(mail.subject).toLatin1()
          << "Date: " + smtpDate(sentAt).toLatin1()
          << "Message-ID: " + smtpMessageId(sentAt, sender.address, hostName).toLatin1()
          << "MIME-Version: 1.0"
          << "Content-Type: text/plain; charset=UTF-8"
          << QByteArray("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable")
          << "X-Priority: 3"
          << "X-MSMail-Priority: Normal"
          << "";
    for (const QByteArray& line : body)
        lines << (plain ? QByteArrayList{line} : quotedPrintable(line));
    // A line starting with "." gets a second one, so no line can end the data early.
    for (QByteArray& line : lines) {
        if (line.startsWith('.'))
            line.prepend('.');
    }
    return lines.join("\r\n");
}

QString smtpDate(const QDateTime& at) {
    const int offsetMinutes = at.offsetFromUtc() / 60;
    const int minutes = std::abs(offsetMinutes);
    const auto twoDigits = [](int value) {
        return QString::number(value).rightJustified(2, u'0');
    };
    return QLocale::c().toString(at, u"ddd, dd MMM yyyy HH:mm:ss "_s) +
           (offsetMinutes < 0 ? u'-' : u'+') + twoDigits(minutes / 60) + twoDigits(minutes % 60);
}

QString smtpMessageId(const QDateTime& at, const QString& from, const QString& hostName) {
    static std::atomic<quint64> mailsOfThisProcess{0};
    const QString sender = from.trimmed();
    const qsizetype atSign = sender.lastIndexOf(u'@');
    const QString senderDomain = atSign < 0 ? QString() : sender.mid(atSign + 1);
    const QString domain = isDotAtom(senderDomain) ? senderDomain
                           : isDotAtom(hostName)   ? hostName
                                                   : u"localhost"_s;
    return u'<' + at.toUTC().toString(u"yyyyMMddHHmmsszzz"_s) + u'.' +
           QString::number(QCoreApplication::applicationPid()) + u'.' +
           QString::number(++mailsOfThisProcess) + u'.' +
           QString::number(QRandomGenerator::system()->generate64(), 36) + u'@' + domain + u'>';
}

} // namespace kl::scheduler
