#include "platform/secret_mask.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QRegularExpression>

namespace kl::platform {

namespace {

constexpr std::array<QLatin1StringView, 4> SecretNames{
    QLatin1StringView("key"), QLatin1StringView("pass"), QLatin1StringView("pwd"),
    QLatin1StringView("authorization")};

bool startsWithSecretName(QStringView text) {
    for (const QLatin1StringView name : SecretNames) {
        if (text.startsWith(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool holdsSecretNameInAnyScript(const QString& text) {
    return std::any_of(SecretNames.begin(), SecretNames.end(), [&](QLatin1StringView name) {
        return text.contains(name, Qt::CaseInsensitive);
    });
}

// The names' first letters, in both cases: a name can only start where one of them stands.
constexpr std::array<char, 6> FirstLetters{'k', 'K', 'p', 'P', 'a', 'A'};

bool isAscii(QStringView text) {
    // No early exit, so that the compiler can look at many characters at once.
    char16_t seen = 0;
    for (const QChar c : text)
        seen |= c.unicode();
    return seen < 0x80;
}

// Every secret's line holds one of the names (any case). Most lines hold none, and this
// spares them the expressions, which cost far more. An ASCII line (a download's audit lines
// are) is searched for each first letter with the library's string search, and only where one
// stands is a name compared; any other line is searched as Unicode folds its case.
bool mayHoldSecret(const QString& text) {
    if (!isAscii(text))
        return holdsSecretNameInAnyScript(text);
    const QStringView view(text);
    for (const char letter : FirstLetters) {
        for (qsizetype at = view.indexOf(QLatin1Char(letter)); at >= 0;
             at = view.indexOf(QLatin1Char(letter), at + 1)) {
            if (startsWithSecretName(view.sliced(at)))
                return true;
        }
    }
    return false;
}

struct MaskRule {
    QRegularExpression pattern;
    QString replacement;
};

QRegularExpression caseless(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::MultilineOption);
}

const std::array<MaskRule, 5>& maskRules() {
    static const std::array<MaskRule, 5> Rules{{
        {caseless(QStringLiteral("(\\b(?:\\w*(?:Key|Password)|PWD)\\s*=)(?:\\s*\\{(?:[^}]|\\}\\})*"
                                 "\\}?|[^;\\r\\n~\\x03]*)")),
         QStringLiteral("\\1****")},
        {caseless(QStringLiteral("(\\bpass=)[^&\\s]*")), QStringLiteral("\\1****")},
        {caseless(QStringLiteral(
             "(\"(?:pass|pwd|\\w*password)\"\\s*:\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*\"?|[^,}\\]\\s]*)")),
         QStringLiteral("\\1\"****\"")},
        {caseless(QStringLiteral("(\\bAuthorization:)[^\\r\\n]*")), QStringLiteral("\\1 ****")},
        {caseless(QStringLiteral("^((?:>\\s*)?PASS)[ \\t][^\\r\\n]*")), QStringLiteral("\\1 ****")},
    }};
    return Rules;
}

} // namespace

bool mayHoldSecret(QByteArrayView latin1) {
    // An empty view may have no data at all, which the library's search must not be handed.
    if (latin1.isEmpty())
        return false;
    const char* const begin = latin1.data();
    const char* const end = begin + latin1.size();
    for (const char letter : FirstLetters) {
        for (auto at = static_cast<const char*>(std::memchr(begin, letter, latin1.size())); at;
             at = static_cast<const char*>(std::memchr(at + 1, letter, end - at - 1))) {
            const QLatin1StringView rest(at, end);
            if (std::any_of(SecretNames.begin(), SecretNames.end(), [&](QLatin1StringView name) {
                    return rest.startsWith(name, Qt::CaseInsensitive);
                }))
                return true;
        }
    }
    return false;
}

QString withSecretsMasked(QString text) {
    if (!mayHoldSecret(text))
        return text;
    for (const MaskRule& rule : maskRules())
        text.replace(rule.pattern, rule.replacement);
    return text;
}

} // namespace kl::platform
