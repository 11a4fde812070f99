#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QHostAddress;

namespace kl::scheduler {

// The text forms of the SMTP dialogue: what may go on the wire and how the server's replies
// are read.

// False when `address` holds a line end or another control character, which would let it
// write a command or a header of its own.
bool smtpAddressUsable(const QString& address);

// `subject` on one header line: its line ends are removed.
QString smtpSubjectLine(const QString& subject);

// `message` as the mail's body text: every line end (CR LF, or a CR or LF alone) is CR LF, and
// a line starting with "." gets a second one, so no line can end the data early. No final
// line end is added.
QByteArray smtpBodyText(const QString& message);

// What "HELO" names us by: the host name when it is a full domain name, else the address
// literal of `local`, the connection's own address ("[127.0.0.1]", "[IPv6:::1]").
QString smtpHeloName(const QString& hostName, const QHostAddress& local);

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
class SmtpReplyReader {
public:
    void feed(const QByteArray& bytes);
    bool hasReply() const { return !m_replies.isEmpty(); }
    SmtpReply takeReply() { return m_replies.takeFirst(); }
    void clear();

private:
    void takeLine(const QByteArray& line);

    QByteArray m_buffer;
    QList<QString> m_lines;
    QList<SmtpReply> m_replies;
};

} // namespace kl::scheduler
