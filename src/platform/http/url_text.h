#pragma once

#include <QString>

namespace kl::platform::http {

// `value` percent-encoded as UTF-8 for a query or a path segment: letters, digits and
// "-._~" stay, every other byte becomes "%XX", so "&", "=" and "#" can never change the query.
QString percentEncoded(const QString& value);

// `text` with every "%XX" turned back into its byte, the bytes read as UTF-8. A "+" stays a
// "+", and a "%" not followed by two hexadecimal digits stays as it is.
QString urlDecoded(const QString& text);

// `base` and `path` joined with exactly one "/" between them, whatever slashes `base` ends
// with and `path` starts with.
QString joinUrl(const QString& base, const QString& path);

// True when `text` is an absolute https URL with a host name or address: the scheme decides,
// not the letters "https" found anywhere in the text.
bool isHttpsUrl(const QString& text);

// `url` without its query, fragment and user information: the form a log or a message may
// show, as a query or a user part can carry a key or a password.
QString urlForLog(const QString& url);

} // namespace kl::platform::http
