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

// The sender a mail goes out with: `text` read as above, or else taken whole as the address
// (the server then judges it).
MailSender mailSenderOf(const QString& text);

// The From header's value: the address alone, or the name before it in angle brackets. In a
// name beyond ASCII the words a phrase cannot hold go in RFC 2047 encoded words (UTF-8), the
// line folded where it grows long; an ASCII name with such words goes in double quotes.
QByteArray fromHeaderValue(const MailSender& sender);

} // namespace kl::scheduler
