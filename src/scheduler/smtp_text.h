#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/net/ip_address.h"

namespace kl::scheduler {

// The text forms of the SMTP dialogue: what may go on the wire and how the server's replies
// are read.

// False when `address` holds a line end or another control character, which would let it
// write a command or a header of its own.
bool smtpAddressUsable(const QString& address);

// `subject` on one header line: its line ends are removed.
QString smtpSubjectLine(const QString& subject);

// What "HELO" names us by: the host name when it is a full domain name, else the address
// literal of `local`, the connection's own address ("[127.0.0.1]", "[IPv6:::1]").
QString smtpHeloName(const QString& hostName, const platform::net::IpAddress& local);

// One reply of the server: its three-digit code (0 when the server sent no code) and its
// lines without the codes, joined by blanks.
struct SmtpReply {
    int code = 0;
    QString text;

    bool positive() const { return code >= 200 && code < 300; }
    // The reply as the server wrote it, for the audit log.
    QString shown() const;
};

// Cuts the bytes the server sends into replies. A reply runs over lines "250-..." up to its
// last line "250 ..." (or the bare code); a line without a code is a reply of its own, code 0.
// Memory stays bounded whatever the server sends: a reply of more than MaxReplyBytes (line
// ends included) or MaxReplyLines lines, or more than MaxReplyLines lines held at once, makes
// the reader overrun: it drops what it held and everything fed after.
class SmtpReplyReader {
public:
    static constexpr qsizetype MaxReplyBytes = 64 * 1024;
    static constexpr qsizetype MaxReplyLines = 100;

    void feed(QByteArrayView bytes);
    bool hasReply() const { return !m_replies.isEmpty(); }
    SmtpReply takeReply() { return m_replies.takeFirst(); }
    bool overran() const { return m_overran; }
    void clear();

private:
    void takeLine(QByteArray line);
    void overrun();

    QByteArray m_buffer;
    // The bytes of the complete lines of the reply being read.
    qsizetype m_replyBytes = 0;
    QList<QString> m_lines;
    QList<SmtpReply> m_replies;
    bool m_overran = false;
};

} // namespace kl::scheduler
