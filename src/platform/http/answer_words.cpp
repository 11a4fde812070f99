#include "platform/http/answer_words.h"

#include <QStringList>

#include "platform/json/json_document.h"

namespace kl::platform::http {

namespace {

// The members an answer's words name at most.
constexpr qsizetype NamedMembers = 5;

QString bodyText(const QByteArray& body) {
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("an empty body");
    if (trimmed.startsWith('<'))
        return QStringLiteral("an HTML page");
    const std::optional<json::JsonReader> parsed = json::JsonReader::parse(trimmed);
    if (!parsed)
        return QStringLiteral("a body that is not JSON");
    if (!parsed->isObject())
        return parsed->isArray() ? QStringLiteral("a JSON list") : QStringLiteral("a JSON value");
    const QStringList names = parsed->memberNames();
    if (names.isEmpty())
        return QStringLiteral("a JSON answer with no members");
    return QStringLiteral("a JSON answer with the members ") +
           names.mid(0, NamedMembers).join(QStringLiteral(", ")) +
           (names.size() > NamedMembers ? QStringLiteral(" ...") : QString());
}

} // namespace

QString secondsText(std::chrono::milliseconds time) {
    return QString::number(double(time.count()) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString answerText(long status, const QByteArray& reason, const QByteArray& body,
                   std::chrono::milliseconds took) {
    return QStringLiteral("status %1 %2").arg(status).arg(QString::fromLatin1(reason)).trimmed() +
           QStringLiteral(" with %1, %2 after the request").arg(bodyText(body), secondsText(took));
}

} // namespace kl::platform::http
