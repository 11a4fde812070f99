/*
 * Helpers for URL text: percent-encoding, decoding "%XX" escapes back through UTF-8, joining a
 * base and a path with one slash, testing for an https address, and trimming a URL for logs; they
 * share no state.
 */
#include "platform/http/url_text.h"

#include <QUrl>

namespace kl::platform::http {

namespace {

// The value of the hexadecimal digit `c`, or -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString percentEncoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString urlDecoded(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The two digits are read only when both lie inside the text, and the low one only when
        // the high one was a digit, so "%4" at the end or "%G1" is copied as it stands.
        const int high = i + 2 < bytes.size() ? hexValue(bytes[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(bytes[i + 2]) : -1;
        if (bytes[i] == '%' && low >= 0) {
            // For example "%C3%A9" gives the bytes 0xC3 0xA9, which fromUtf8 below reads as one
            // character.
            decoded += char(high * 16 + low);
            i += 2;
        } else {
            decoded += bytes[i];
        }
    }
    return QString::fromUtf8(decoded);
}

QString joinUrl(const QString& base, const QString& path) {
    qsizetype baseEnd = base.size();
    while (baseEnd > 0 && base[baseEnd - 1] == QLatin1Char('/'))
        --baseEnd;
    qsizetype pathStart = 0;
    while (pathStart < path.size() && path[pathStart] == QLatin1Char('/'))
        ++pathStart;
    // "a/" or "a" joined with "b" or "/b" all give "a/b"; an empty path gives the base and one
    // slash.
    return base.left(baseEnd) + QLatin1Char('/') + path.mid(pathStart);
}

bool isHttpsUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

QString urlForLog(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid())
        return url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    return parsed.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

} // namespace kl::platform::http
