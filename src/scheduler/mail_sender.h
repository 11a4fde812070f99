#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace kl::scheduler {

// The alarm mail's sender as the settings hold it: an address alone ("kl@view.test") or with
// the name it is shown by ("Zeiterfassung Süd <kl@view.test>", the name also in double
// quotes).
struct MailSender {
    QString name;
    QString address;
};

// The sender `text` names, blanks around its parts trimmed; none when it is no address in
// either form. An address has text on both sides of its last "@" and holds no blank, control
// character or angle bracket; a name holds no control character.
std::optional<MailSender> parseMailSender(const QString& text);

// The longest address a mail server must take in MAIL FROM (RFC 5321's path less its brackets).
constexpr qsizetype LongestSenderAddress = 254;

// Why no mail can go out from the sender `text`: it is no address in either form above; its
// address holds a character beyond ASCII, which a server takes only when it offers SMTPUTF8
// (this client never asks, as it greets with HELO); or its address is longer than a server
// must take. The name may hold any letter: the From header carries it encoded.
enum class SenderFault { None, Unreadable, BeyondAscii, TooLong };
// None also for an empty text: the mail then goes out from the null sender.
SenderFault senderFault(const QString& text);

// Why no mail can go out from the sender `text`, in words for the user that say how to mend it;
// empty when it can.
QString senderFaultText(const QString& text);

// Whether plain SMTP carries the recipient `address` as it is: it holds no letter beyond ASCII,
// which a server takes only when it offers SMTPUTF8 (this client never asks).
bool plainSmtpCarries(const QString& address);

// The sender a mail goes out with: `text` read as above, or else taken whole as the address.
// Used only for a text senderFault() passes.
MailSender mailSenderOf(const QString& text);

// The From header's value: the address alone, or the name before it in angle brackets. The
// words a phrase cannot hold, a name beyond ASCII's and any word too long for a line, go in
// RFC 2047 encoded words (UTF-8); other ASCII names with such words go in double quotes. The
// value is folded where its line grows long, so no line of the header passes RFC 5322's 998
// octets, however long the name.
QByteArray fromHeaderValue(const MailSender& sender);

} // namespace kl::scheduler
