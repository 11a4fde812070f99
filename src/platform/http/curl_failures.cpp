/*
 * Turns libcurl's result codes into what the HTTP code reports: a failure text that joins
 * libcurl's words with its error buffer, a connect-failure class, and whether a failure means the
 * peer sent bytes that do not read as HTTP, with words for each such damage.
 */
#include "platform/http/curl_failures.h"

#include "platform/curl_library.h"

namespace kl::platform::http {

QString curlFailureText(CURLcode result, const char* detail) {
    // libcurl's generic words for the code; `detail` is the session's own error text.
    const QString words = QString::fromUtf8(libcurl().easyStrerror(result));
    const QString more = QString::fromUtf8(detail).trimmed();
    if (more.isEmpty())
        return words;
    // When the detail already holds the generic words it stands alone; otherwise the result is
    // "words: detail".
    if (more.contains(words))
        return more;
    return words + QStringLiteral(": ") + more;
}

net::ConnectFailure connectFailureOf(CURLcode result, long systemError) {
    using net::ConnectFailure;
    switch (result) {
    case CURLE_URL_MALFORMAT:
        return ConnectFailure::BadAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
        return ConnectFailure::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
        // A failed connect is told apart by the system's error number.
        return net::connectFailureOfErrno(int(systemError));
    case CURLE_OPERATION_TIMEDOUT:
        return ConnectFailure::TimedOut;
    case CURLE_GOT_NOTHING:
        // The peer closed the connection without a byte: no reset.
        return ConnectFailure::Closed;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ConnectFailure::Reset;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return ConnectFailure::Tls;
    default:
        // Codes that are no connect failure.
        return ConnectFailure::None;
    }
}

bool damagedAnswer(const FailedTransfer& transfer) {
    switch (transfer.result) {
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_PARTIAL_FILE:
        return true;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Counted as damage only once the connection was made.
        return transfer.connected;
    case CURLE_GOT_NOTHING:
        // Bytes arrived, but nothing in them read as an answer.
        return transfer.unreadBytes > 0;
    case CURLE_RECV_ERROR:
        // After the status line, a receive the system did not fail is one libcurl could not
        // read (a chunk size that is no number).
        return transfer.status > 0 && transfer.systemError == 0;
    default:
        return false;
    }
}

QString damageText(const FailedTransfer& transfer) {
    switch (transfer.result) {
    case CURLE_GOT_NOTHING:
        // For example "12 bytes that are no HTTP answer, then the connection closed".
        return QStringLiteral("%1 bytes that are no HTTP answer, then the connection closed")
            .arg(transfer.unreadBytes);
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("a status line or header line that does not read as HTTP");
    case CURLE_BAD_CONTENT_ENCODING:
        return QStringLiteral("a body whose encoding does not decode");
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("the body ended short of the length the answer gave");
    case CURLE_RECV_ERROR:
        return QStringLiteral("a body in pieces (chunks) that do not read");
    default:
        // The words for a damaged answer without its own case here, such as an unsupported
        // protocol after connecting.
        return QStringLiteral("bytes that are no HTTP answer");
    }
}

} // namespace kl::platform::http
