#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kl::scheduler {

// One mail as the SMTP client sends it: plain SMTP, no authentication, no TLS.
struct SmtpMessage {
    QString server;
    quint16 port = 0;
    // The sender as the settings hold it, an address alone or "Name <address>" (mail_sender.h):
    // the envelope names the address, the From header both.
    QString from;
    // The primary recipient (a "TO: " header, an empty group without one) and the copies (all
    // in one "CC: " header); empty ones are left out.
    QString to;
    QStringList copies;
    QString subject;
    QString message;
    // The Date header's time: when the mail was made, which may be a little before it goes out
    // from another thread. Empty: the time it goes out.
    QDateTime sentAt;
};

// The text of a mail after DATA, an Internet message a relay takes as it is: the header lines,
// an empty line and the body, every line ended by CR LF and dot-stuffed, without the final ".".
// `to` and `copies` are the recipients as the envelope names them; `sentAt` and `hostName` give
// the Date and Message-ID. The body is UTF-8, sent as it is (7bit) while it is ASCII in lines a
// relay takes whole, else quoted-printable, so no 8-bit byte crosses a HELO session.
QByteArray smtpMessageText(const SmtpMessage& mail, const QString& to, const QStringList& copies,
                           const QDateTime& sentAt, const QString& hostName);

// `at` as a Date header gives it: "Sat, 05 Mar 2022 08:01:30 +0100", English names whatever the
// locale, and the zone's offset from UTC.
QString smtpDate(const QDateTime& at);

// A Message-ID no other mail has: `at` to the millisecond, the process, a count of its mails
// and a random part, "@" the domain of `from`; `hostName` where `from` has none a Message-ID
// can carry, "localhost" where neither has.
QString smtpMessageId(const QDateTime& at, const QString& from, const QString& hostName);

} // namespace kl::scheduler
