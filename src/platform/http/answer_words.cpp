/*
 * Decides whether an HTTP answer is the peer's own and words any answer for a person: status and
 * reason, a redirect's target, the kind of body and the time taken. Bodies are told only by their
 * shape: empty, HTML, not JSON, a list, a value, or an object's member names.
 */
#include "platform/http/answer_words.h"

#include <QStringList>

#include "platform/json/json_document.h"

namespace kl::platform::http {

namespace {

// The members an answer's words name at most.
constexpr qsizetype NamedMembers = 5;
// The characters of a redirect's target that its words give at most.
constexpr qsizetype ShownLocation = 80;

bool isPage(const QByteArray& trimmed) {
    // Any trimmed body that starts with "<" is taken to be a web page.
    return trimmed.startsWith('<');
}

QString bodyText(const QByteArray& body) {
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("an empty body");
    if (isPage(trimmed))
        return QStringLiteral("an HTML page");
    const std::optional<json::JsonReader> parsed = json::JsonReader::parse(trimmed);
    if (!parsed)
        return QStringLiteral("a body that is not JSON");
    if (!parsed->isObject())
        return parsed->isArray() ? QStringLiteral("a JSON list") : QStringLiteral("a JSON value");
    const QStringList names = parsed->memberNames();
    if (names.isEmpty())
        return QStringLiteral("a JSON answer with no members");
    // Members a to f give "a JSON answer with the members a, b, c, d, e ...".
    return QStringLiteral("a JSON answer with the members ") +
           names.mid(0, NamedMembers).join(QStringLiteral(", ")) +
           (names.size() > NamedMembers ? QStringLiteral(" ...") : QString());
}

// Where a redirect sends the request, as printable text of a line.
QString locationText(const QByteArray& location) {
    QString text = QString::fromLatin1(location.trimmed());
    for (QChar& character : text) {
        // Control characters become "?", so a target cannot break the line; then the text is cut
        // at 80 characters and "..." added.
        if (!character.isPrint())
            character = u'?';
    }
    return text.size() > ShownLocation ? text.left(ShownLocation) + QStringLiteral("...") : text;
}

} // namespace

AnswerVerdict judgeAnswer(long status, const QByteArray& body, AnswerRead read) {
    // 204 and 302 are NotTheAnswer; 401, 500 and also 100, being below 200, are Refused.
    if (status != 200)
        return status >= 200 && status <= 399 ? AnswerVerdict::NotTheAnswer
                                              : AnswerVerdict::Refused;
    const QByteArray trimmed = body.trimmed();
    if (read == AnswerRead::StatusOnly)
        return isPage(trimmed) ? AnswerVerdict::NotTheAnswer : AnswerVerdict::Taken;
    if (trimmed.isEmpty() || isPage(trimmed))
        return AnswerVerdict::NotTheAnswer;
    // JSON, whole or damaged, is the peer's to read: the family says what it cannot read.
    if (trimmed.startsWith('{') || trimmed.startsWith('['))
        return AnswerVerdict::Taken;
    // Other text is Taken only when the reader accepts it as a whole JSON value.
    return json::JsonReader::parse(trimmed) ? AnswerVerdict::Taken : AnswerVerdict::NotTheAnswer;
}

QString secondsText(std::chrono::milliseconds time) {
    // 1,234 ms gives "1.2 s".
    return QString::number(double(time.count()) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString answerText(long status, const QByteArray& reason, const QByteArray& body,
                   std::chrono::milliseconds took, const QByteArray& location) {
    QString text =
        QStringLiteral("status %1 %2").arg(status).arg(QString::fromLatin1(reason)).trimmed();
    if (status >= 300 && status <= 399 && !location.trimmed().isEmpty())
        text += QStringLiteral(", a redirect to %1,").arg(locationText(location));
    return text +
           QStringLiteral(" with %1, %2 after the request").arg(bodyText(body), secondsText(took));
}

} // namespace kl::platform::http
