#include "platform/secret_mask.h"

#include <algorithm>
#include <array>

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

// Every secret's line holds one of the names (any case). Most lines hold none, and this
// spares them the expressions, which cost far more. A line is looked through once, stopping
// only at the names' first two letters, for as long as it is ASCII (a download's audit lines
// are); at its first other character, the whole line is searched as Unicode folds its case.
bool mayHoldSecret(const QString& text) {
    const QChar* characters = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (characters[i].unicode() >= 0x80)
            return holdsSecretNameInAnyScript(text);
        // Only 'K' and 'k' become 'k' here, and so on.
        const char16_t first = characters[i].unicode() | 0x20;
        if ((first != u'k' && first != u'p' && first != u'a') || i + 1 == text.size())
            continue;
        const char16_t second = characters[i + 1].unicode() | 0x20;
        const bool mayStart = (first == u'k' && second == u'e') ||
                              (first == u'p' && (second == u'a' || second == u'w')) ||
                              (first == u'a' && second == u'u');
        if (mayStart && startsWithSecretName(QStringView(text).sliced(i)))
            return true;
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

QString withSecretsMasked(QString text) {
    if (!mayHoldSecret(text))
        return text;
    for (const MaskRule& rule : maskRules())
        text.replace(rule.pattern, rule.replacement);
    return text;
}

} // namespace kl::platform
