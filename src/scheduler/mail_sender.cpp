#include "scheduler/mail_sender.h"

#include <algorithm>

#include <QByteArrayList>
#include <QRegularExpression>

#include "scheduler/smtp_text.h"

namespace kl::scheduler {

namespace {

using namespace Qt::StringLiterals;

// The UTF-8 bytes an encoded word carries: with its 12 framing characters it stays within the
// 75 a word may take.
constexpr qsizetype EncodedWordBytes = 45;
// A From line is folded before it passes this length; "FROM: " starts it.
constexpr qsizetype FoldAfter = 76;
constexpr qsizetype FromHeaderNameLength = 6;
// The longest line of a header, without its CR LF (RFC 5322).
constexpr qsizetype LongestHeaderLine = 998;

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x7F; });
}

bool isAddress(const QString& text) {
    const qsizetype at = text.lastIndexOf(u'@');
    return at > 0 && at + 1 < text.size() && smtpAddressUsable(text) &&
           std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c == u' ' || c == u'<' || c == u'>'; });
}

// A name in double quotes without them, its backslash pairs undone.
QString unquoted(const QString& name) {
    if (name.size() < 2 || !name.startsWith(u'"') || !name.endsWith(u'"'))
        return name;
    static const QRegularExpression pair(u"\\\\(.)"_s);
    return name.mid(1, name.size() - 2).replace(pair, u"\\1"_s);
}

// A word that cannot be folded fits on the header's first line: anything longer goes in
// encoded words, which fold.
bool fitsOnALine(qsizetype size) {
    return FromHeaderNameLength + size <= LongestHeaderLine;
}

// A word a phrase takes as it is: letters, digits and the signs an atom may hold, not the start
// of an encoded word, and short enough for a line.
bool isPlainWord(const QString& word) {
    static const QRegularExpression atom(u"^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+$"_s);
    return atom.match(word).hasMatch() && !word.startsWith(u"=?"_s) && fitsOnALine(word.size());
}

QByteArrayList encodedWords(const QString& text) {
    QByteArrayList words;
    QByteArray chunk;
    const auto close = [&] {
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (const char32_t code : text.toUcs4()) {
        const QByteArray character = QString::fromUcs4(&code, 1).toUtf8();
        if (chunk.size() + character.size() > EncodedWordBytes)
            close();
        chunk += character;
    }
    close();
    return words;
}

// A name as a phrase: its plain words as they are, each run of other words with the blanks
// between them in encoded words. Encoded words stand side by side only where a run is too long
// for one, as readers differ on the blank between two.
QByteArrayList phraseTokens(const QString& name) {
    QByteArrayList tokens;
    QStringList run;
    const auto closeRun = [&] {
        if (!run.isEmpty())
            tokens << encodedWords(run.join(u' '));
        run.clear();
    };
    for (const QString& word : name.split(u' ', Qt::SkipEmptyParts)) {
        if (isPlainWord(word)) {
            closeRun();
            tokens << word.toLatin1();
        } else {
            run << word;
        }
    }
    closeRun();
    return tokens;
}

// `tokens` joined by blanks, a line folded before a token that would take it past FoldAfter.
QByteArray folded(const QByteArrayList& tokens) {
    QByteArray text;
    qsizetype lineLength = FromHeaderNameLength;
    for (const QByteArray& token : tokens) {
        if (!text.isEmpty()) {
            const bool fold = lineLength + 1 + token.size() > FoldAfter;
            text += fold ? "\r\n " : " ";
            lineLength = fold ? 1 : lineLength + 1;
        }
        text += token;
        lineLength += token.size();
    }
    return text;
}

// An ASCII name in double quotes, in the pieces between its blanks: inside the quotes a blank
// may be folded like any other.
QByteArrayList quotedTokens(const QString& name) {
    const QString escaped = QString(name).replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s);
    QByteArrayList tokens;
    for (const QString& piece : escaped.split(u' ', Qt::SkipEmptyParts))
        tokens << piece.toLatin1();
    tokens.first().prepend('"');
    tokens.last().append('"');
    return tokens;
}

// An ASCII name as it is when a phrase takes its words so, else in double quotes while each
// piece fits on a line; any other name as a phrase of plain and encoded words.
QByteArrayList nameTokens(const QString& name) {
    if (!isAscii(name))
        return phraseTokens(name);
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    if (std::all_of(words.begin(), words.end(), isPlainWord))
        return phraseTokens(name);
    const QByteArrayList quoted = quotedTokens(name);
    const bool fits = std::all_of(quoted.begin(), quoted.end(), [](const QByteArray& piece) {
        return fitsOnALine(piece.size());
    });
    return fits ? quoted : phraseTokens(name);
}

} // namespace

std::optional<MailSender> parseMailSender(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype open = trimmed.lastIndexOf(u'<');
    if (open < 0 || !trimmed.endsWith(u'>'))
        return isAddress(trimmed) ? std::optional(MailSender{{}, trimmed}) : std::nullopt;
    const MailSender sender{unquoted(trimmed.left(open).trimmed()),
                            trimmed.mid(open + 1, trimmed.size() - open - 2).trimmed()};
    if (!isAddress(sender.address) || !smtpAddressUsable(sender.name))
        return std::nullopt;
    return sender;
}

SenderFault senderFault(const QString& text) {
    if (text.trimmed().isEmpty())
        return SenderFault::None;
    const std::optional<MailSender> sender = parseMailSender(text);
    if (!sender)
        return SenderFault::Unreadable;
    if (!isAscii(sender->address))
        return SenderFault::BeyondAscii;
    if (sender->address.size() > LongestSenderAddress)
        return SenderFault::TooLong;
    return SenderFault::None;
}

QString senderFaultText(const QString& text) {
    switch (senderFault(text)) {
    case SenderFault::None:
        return {};
    case SenderFault::Unreadable:
        return u"the sender \""_s + text.trimmed() +
               u"\" is no address: write an address alone (kl@example.com) or a name with the "
               u"address in angle brackets (Name <kl@example.com>)"_s;
    case SenderFault::BeyondAscii:
        return u"the sender address \""_s + mailSenderOf(text).address +
               u"\" holds a letter beyond ASCII, which plain SMTP cannot carry: write the "
               u"address in ASCII letters (the name before it may hold any)"_s;
    case SenderFault::TooLong:
        return u"the sender address is longer than the %1 characters a mail server takes"_s.arg(
            LongestSenderAddress);
    }
    return {};
}

bool plainSmtpCarries(const QString& address) {
    return isAscii(address);
}

MailSender mailSenderOf(const QString& text) {
    return parseMailSender(text).value_or(MailSender{{}, text.trimmed()});
}

QByteArray fromHeaderValue(const MailSender& sender) {
    const QByteArray address = sender.address.toLatin1();
    if (sender.name.isEmpty())
        return address;
    return folded(nameTokens(sender.name) << '<' + address + '>');
}

} // namespace kl::scheduler
