#include "platform/secret_mask.h"

#include <array>

#include <QRegularExpression>

namespace kl::platform {

namespace {

// Every secret's line holds one of these names (any case). Most lines hold none, and this
// spares them the expressions, which cost far more.
bool mayHoldSecret(const QString& text) {
    static constexpr std::array<QLatin1StringView, 4> Names{
        QLatin1StringView("key"), QLatin1StringView("pass"), QLatin1StringView("pwd"),
        QLatin1StringView("authorization")};
    for (const QLatin1StringView name : Names) {
        if (text.contains(name, Qt::CaseInsensitive))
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
