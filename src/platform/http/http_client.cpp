#include "platform/http/http_client.h"

#include <algorithm>
#include <chrono>

#include <QFile>
#include <QUrl>

#include "platform/curl_library.h"
#include "platform/event_pump.h"
#include "platform/http/answer_words.h"
#include "platform/http/curl_failures.h"
#include "platform/http/transfer_abandoning.h"
#include "platform/net/dns_lookup.h"
#include "platform/net/ip_address.h"

namespace kl::platform::http {

namespace {

// True when the transfer got as far as a connection, and for TLS through the handshake.
bool connectionMade(CURL* curl, const QString& url) {
    curl_off_t connectMicroseconds = 0;
    curl_off_t handshakeMicroseconds = 0;
    libcurl().easyGetinfo(curl, CURLINFO_CONNECT_TIME_T, &connectMicroseconds);
    libcurl().easyGetinfo(curl, CURLINFO_APPCONNECT_TIME_T, &handshakeMicroseconds);
    if (url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        return handshakeMicroseconds > 0;
    return connectMicroseconds > 0;
}

// Ends a connected transfer that stops moving (no byte for the idle time) or crawls (fewer
// bytes than the floor asks over its window, once bytes flow). The connect and the total time
// have bounds of their own. Asked by libcurl between reads, about once a second when idle.
class ProgressWatch {
public:
    using Moment = std::chrono::steady_clock::time_point;
    enum class Verdict { Moving, Idle, TooSlow, TooLong };

    explicit ProgressWatch(const HttpTimeouts& timeouts) : m_timeouts(timeouts) {}

    // `bytes`: every byte moved so far, both ways.
    Verdict judge(qint64 bytes, Moment now) {
        if (!m_connected) {
            m_connected = true;
            m_lastMove = now;
            m_bytes = bytes;
        }
        if (bytes != m_bytes) {
            if (!m_flowing) {
                m_flowing = true;
                m_windowStart = now;
                m_windowBytes = m_bytes;
            }
            m_bytes = bytes;
            m_lastMove = now;
        }
        if (now - m_lastMove >= m_timeouts.idle)
            return Verdict::Idle;
        if (!m_flowing || now - m_windowStart < m_timeouts.floorWindow)
            return Verdict::Moving;
        const double seconds = std::chrono::duration<double>(now - m_windowStart).count();
        if (double(bytes - m_windowBytes) < double(m_timeouts.floorBytesPerSecond) * seconds)
            return Verdict::TooSlow;
        m_windowStart = now;
        m_windowBytes = bytes;
        return Verdict::Moving;
    }

private:
    HttpTimeouts m_timeouts;
    bool m_connected = false;
    bool m_flowing = false;
    qint64 m_bytes = 0;
    Moment m_lastMove;
    Moment m_windowStart;
    qint64 m_windowBytes = 0;
};

struct Transfer {
    explicit Transfer(const HttpRequest& request, Abandoning& abandoning)
        : request(request), abandoning(abandoning), watch(request.timeouts) {}

    const HttpRequest& request;
    Abandoning& abandoning;
    CURL* curl = nullptr;
    HttpResponse response;
    QFile* bodyFile = nullptr;
    bool bodyTooLong = false;
    // Bytes of the answer received, its header lines included.
    qint64 bytesReceived = 0;
    // Bytes the peer sent as the kernel counts them, at the latest look: on a TLS connection
    // the handshake's too.
    qint64 receivedOnTheWire = 0;
    const ProgressWatch::Moment started = std::chrono::steady_clock::now();
    ProgressWatch watch;
    ProgressWatch::Verdict ended = ProgressWatch::Verdict::Moving;
};

int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t bytesSent) {
    auto* transfer = static_cast<Transfer*>(context);
    if (transfer->abandoning.abandoned())
        return 1;
    const ProgressWatch::Moment now = std::chrono::steady_clock::now();
    if (now - transfer->started >= transfer->request.timeouts.total) {
        transfer->ended = ProgressWatch::Verdict::TooLong;
        return 1;
    }
    if (!connectionMade(transfer->curl, transfer->request.url))
        return 0;
    // Every byte on the wire moves the transfer, a header line's before it is whole included.
    const qint64 received =
        std::max(transfer->bytesReceived, qint64(transfer->abandoning.bytesReceivedSoFar()));
    transfer->receivedOnTheWire = received;
    transfer->ended = transfer->watch.judge(received + qint64(bytesSent), now);
    return transfer->ended == ProgressWatch::Verdict::Moving ? 0 : 1;
}

void watchProgress(CURL* curl, Transfer& transfer) {
    transfer.curl = curl;
    libcurl().easySetopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Abandoning::open);
    libcurl().easySetopt(curl, CURLOPT_OPENSOCKETDATA, &transfer.abandoning);
    libcurl().easySetopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Abandoning::close);
    libcurl().easySetopt(curl, CURLOPT_CLOSESOCKETDATA, &transfer.abandoning);
    libcurl().easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    libcurl().easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    libcurl().easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
}

qint64 wholeSeconds(std::chrono::milliseconds time) {
    return qint64(std::chrono::duration_cast<std::chrono::seconds>(time).count());
}

// "30 min", or "90 s" for a time of no whole minutes.
QString durationText(std::chrono::milliseconds time) {
    const qint64 seconds = wholeSeconds(time);
    return seconds >= 60 && seconds % 60 == 0 ? QStringLiteral("%1 min").arg(seconds / 60)
                                              : QStringLiteral("%1 s").arg(seconds);
}

// The words of a transfer that a bound of its progress ended once bytes flowed, or its total
// time.
QString stalledText(const Transfer& transfer) {
    const HttpTimeouts& timeouts = transfer.request.timeouts;
    if (transfer.ended == ProgressWatch::Verdict::TooLong)
        return QStringLiteral("the transfer was not done within %1, the longest a request may take")
            .arg(durationText(timeouts.total));
    if (transfer.ended == ProgressWatch::Verdict::TooSlow)
        return QStringLiteral("the transfer moved fewer than %1 bytes a second for %2 s")
            .arg(timeouts.floorBytesPerSecond)
            .arg(wholeSeconds(timeouts.floorWindow));
    return QStringLiteral("the answer stopped coming: no byte for %1 s")
        .arg(wholeSeconds(timeouts.idle));
}

// A body whose length the peer announces is received into room made once rather than grown
// step by step: a large answer would leave each smaller copy behind in the heap.
void reserveAnnouncedBody(Transfer& transfer, const HttpHeader& header) {
    bool number = false;
    const qint64 length = header.second.toLongLong(&number);
    if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0 && number && length > 0 &&
        length <= transfer.request.maxBodyBytes)
        transfer.response.body.reserve(qsizetype(length));
}

size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    transfer->bytesReceived += qint64(bytes);
    if (transfer->response.body.size() + qint64(bytes) > transfer->request.maxBodyBytes) {
        transfer->bodyTooLong = true;
        return 0; // ends the transfer
    }
    transfer->response.body.append(data, qsizetype(bytes));
    return bytes;
}

size_t onBodyRead(char* buffer, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const qint64 read = transfer->bodyFile->read(buffer, qint64(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* context) {
    if (type == CURLINFO_HEADER_OUT)
        static_cast<Transfer*>(context)->response.requestHeader.append(data, qsizetype(size));
    return 0;
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    transfer->bytesReceived += qint64(bytes);
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after a 1xx) starts its headers: "HTTP/1.1 403 Forbidden".
        transfer->response.headers.clear();
        const QList<QByteArray> parts = line.split(' ');
        transfer->response.reason = parts.mid(2).join(' ');
        return bytes;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        transfer->response.headers.append(
            {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        reserveAnnouncedBody(*transfer, transfer->response.headers.last());
    }
    return bytes;
}

curl_slist* headerList(const HttpRequest& request) {
    curl_slist* list = nullptr;
    const auto given = [&](const QByteArray& name) {
        return std::any_of(request.headers.begin(), request.headers.end(),
                           [&](const HttpHeader& header) {
                               return header.first.compare(name, Qt::CaseInsensitive) == 0;
                           });
    };
    for (const HttpHeader& header : request.headers)
        list = libcurl().slistAppend(list, (header.first + ": " + header.second).constData());
    // "Name:" with nothing after it keeps libcurl from adding a header of its own.
    for (const QByteArray& name :
         {QByteArray("Accept"), QByteArray("Expect"), QByteArray("Content-Type")}) {
        if (!given(name))
            list = libcurl().slistAppend(list, (name + ':').constData());
    }
    return list;
}

// libcurl copies every text option it is given, so the texts here need not outlive the call.
void applyRequest(CURL* curl, const HttpRequest& request, curl_slist* headers) {
    libcurl().easySetopt(curl, CURLOPT_URL, request.url.toUtf8().constData());
    libcurl().easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl().easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    libcurl().easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeouts.connect.count()));
    libcurl().easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    libcurl().easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = qgetenv("KESTRELINK_CA_FILE");
    if (!caFile.isEmpty())
        libcurl().easySetopt(curl, CURLOPT_CAINFO, caFile.constData());
    libcurl().easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.bodyFile.isEmpty() && (request.method != "GET" || !request.body.isEmpty())) {
        // Sent from the request's own bytes, which outlive the transfer: a copy would hold a
        // large body (the acknowledgement of a long list) twice.
        libcurl().easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        libcurl().easySetopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
    }
    if (request.method != "GET" && request.method != "POST")
        libcurl().easySetopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    if (!request.userName.isEmpty()) {
        libcurl().easySetopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        libcurl().easySetopt(curl, CURLOPT_USERNAME, request.userName.toUtf8().constData());
        libcurl().easySetopt(curl, CURLOPT_PASSWORD, request.password.toUtf8().constData());
    }
}

// Streams the file named by `request.bodyFile` as the body; false when it cannot be opened.
bool streamBodyFile(CURL* curl, const HttpRequest& request, QFile& file, Transfer& transfer) {
    file.setFileName(request.bodyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        transfer.response.error = file.errorString() + QStringLiteral(": ") + request.bodyFile;
        return false;
    }
    transfer.bodyFile = &file;
    libcurl().easySetopt(curl, CURLOPT_UPLOAD, 1L);
    libcurl().easySetopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    libcurl().easySetopt(curl, CURLOPT_READFUNCTION, onBodyRead);
    libcurl().easySetopt(curl, CURLOPT_READDATA, &transfer);
    return true;
}

// The entry of CURLOPT_RESOLVE that hands libcurl the addresses we looked up for the host of
// `url`, so that libcurl does not look it up itself: its resolver cannot be given up at STOP.
// Empty when the address needs no lookup (or is no address libcurl would take).
struct HostResolution {
    QByteArray entry;
    bool notFound = false;
    bool abandoned = false;
};

HostResolution resolveHost(const QString& urlText, const std::function<bool()>& abandonWhen) {
    const QUrl url(urlText);
    const QString host = url.host();
    if (!url.isValid() || host.isEmpty() || net::isIpAddress(host))
        return {};
    const net::HostLookup lookup = net::lookUpHost(host, abandonWhen);
    if (lookup.abandoned)
        return {{}, false, true};
    if (lookup.addresses.isEmpty())
        return {{}, true, false};
    QStringList shown;
    for (const QString& address : lookup.addresses)
        shown << (address.contains(QLatin1Char(':')) ? u'[' + address + u']' : address);
    const int port =
        url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    return {(host + u':' + QString::number(port) + u':' + shown.join(u',')).toUtf8(), false, false};
}

// What ended a transfer that brought no whole answer, in `transfer.response`.
void noteFailure(CURL* curl, CURLcode result, const char* errorText, Transfer& transfer) {
    HttpResponse& response = transfer.response;
    const HttpRequest& request = transfer.request;
    const Abandoning& abandoning = transfer.abandoning;
    response.body.clear(); // a cut body is never taken for the whole
    const bool stalled = transfer.ended != ProgressWatch::Verdict::Moving;
    // Bytes of a plain connection count the answer's from the first (on a TLS connection the
    // handshake's would count too).
    const bool plain = request.url.startsWith(QLatin1String("http:"), Qt::CaseInsensitive);
    const bool answerBegan =
        transfer.bytesReceived > 0 || (plain && transfer.receivedOnTheWire > 0);
    // Silence before the answer began is no answer within the idle time, in the words every
    // family says it in.
    response.stalled = stalled && (answerBegan || transfer.ended != ProgressWatch::Verdict::Idle);
    response.tooLong = transfer.bodyTooLong;
    response.error =
        abandoning.abandoned() ? HttpStoppedError
        : transfer.bodyTooLong
            ? QStringLiteral("the answer is longer than %1 bytes").arg(request.maxBodyBytes)
        : response.stalled ? stalledText(transfer)
                           : curlFailureText(result, errorText);
    long systemError = 0;
    libcurl().easyGetinfo(curl, CURLINFO_OS_ERRNO, &systemError);
    const bool connected = connectionMade(curl, request.url);
    if (!connected)
        response.connectFailure = int(result);
    if (abandoning.abandoned() || transfer.bodyTooLong)
        return;
    if (stalled) {
        response.failure = net::ConnectFailure::TimedOut;
        return;
    }
    // Bytes of a plain connection that libcurl dropped unread: a status line cut short. (On a
    // TLS connection the handshake's bytes would count too.)
    const quint64 unread = plain ? abandoning.bytesReceivedOnClosed() : 0;
    const FailedTransfer failed{result, connected, response.status, systemError, unread};
    response.damaged = damagedAnswer(failed);
    if (!response.damaged) {
        response.failure = connectFailureOf(result, systemError);
        return;
    }
    response.error = damageText(failed);
}

HttpResponse sendBlocking(const HttpRequest& request, const QByteArray& resolution,
                          Abandoning& abandoning) {
    Transfer transfer(request, abandoning);
    QFile bodyFile;
    CURL* curl = libcurl().easyInit();
    if (!curl) {
        transfer.response.error = QStringLiteral("libcurl could not start a transfer");
        return transfer.response;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* headers = headerList(request);
    applyRequest(curl, request, headers);
    curl_slist* resolved =
        resolution.isEmpty() ? nullptr : libcurl().slistAppend(nullptr, resolution.constData());
    if (resolved)
        libcurl().easySetopt(curl, CURLOPT_RESOLVE, resolved);
    if (!request.bodyFile.isEmpty() && !streamBodyFile(curl, request, bodyFile, transfer)) {
        libcurl().slistFreeAll(resolved);
        libcurl().slistFreeAll(headers);
        libcurl().easyCleanup(curl);
        return transfer.response;
    }
    libcurl().easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    libcurl().easySetopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
    libcurl().easySetopt(curl, CURLOPT_DEBUGDATA, &transfer);
    libcurl().easySetopt(curl, CURLOPT_VERBOSE, 1L);
    libcurl().easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    libcurl().easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    libcurl().easySetopt(curl, CURLOPT_HEADERFUNCTION, onHeaderLine);
    libcurl().easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    watchProgress(curl, transfer);

    const CURLcode result = libcurl().easyPerform(curl);
    transfer.response.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - transfer.started);
    libcurl().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    curl_off_t bodyBytesSent = 0;
    libcurl().easyGetinfo(curl, CURLINFO_SIZE_UPLOAD_T, &bodyBytesSent);
    transfer.response.bodyBytesSent = qint64(bodyBytesSent);
    if (result == CURLE_OK)
        transfer.response.answered = true;
    else
        noteFailure(curl, result, errorText, transfer);
    libcurl().slistFreeAll(resolved);
    libcurl().slistFreeAll(headers);
    libcurl().easyCleanup(curl);
    return transfer.response;
}

} // namespace

HttpResponse httpSend(const HttpRequest& request, const std::function<bool()>& abandonWhen) {
    HttpResponse response;
    Abandoning abandoning;
    // A transfer that may be abandoned also is when a wait below it on the stack would be.
    const AbandonableWait wait(abandonWhen);
    const HostResolution resolution = resolveHost(request.url, abandonWhen);
    if (resolution.abandoned) {
        response.error = HttpStoppedError;
        return response;
    }
    if (resolution.notFound) {
        response.error = QStringLiteral("Could not resolve host: ") + QUrl(request.url).host();
        response.connectFailure = CURLE_COULDNT_RESOLVE_HOST;
        response.failure = net::ConnectFailure::NameNotResolved;
        return response;
    }
    // The worker has its own copy of the request; the answer comes back whole. The library is
    // loaded there too: its first load and TLS set-up hold a thread for tens of milliseconds.
    runWhileEventsTurn(
        [request, entry = resolution.entry, &abandoning, &response] {
            if (loadLibcurl(response.error))
                response = sendBlocking(request, entry, abandoning);
        },
        [&] {
            if (!abandoning.abandoned() && wait.abandoned())
                abandoning.abandon();
        });
    return response;
}

QString failureText(const HttpRequest& request, const HttpResponse& response) {
    if (response.damaged) {
        const QString status = response.status > 0
                                   ? QStringLiteral("status %1 %2")
                                             .arg(response.status)
                                             .arg(QString::fromLatin1(response.reason))
                                             .trimmed() +
                                         QStringLiteral(", then ")
                                   : QString();
        return QStringLiteral("a damaged reply (%1%2; it came after %3)")
            .arg(status, response.error, secondsText(response.took));
    }
    if (response.failure == net::ConnectFailure::None || response.stalled)
        return response.error;
    // A time-out before any connection is the connect's; one after it, the transfer's.
    const std::chrono::milliseconds waited =
        response.connectFailure != 0 ? request.timeouts.connect : request.timeouts.idle;
    // The address as written: a port that is none is part of what is wrong with it.
    const QString host = response.failure == net::ConnectFailure::BadAddress
                             ? request.url.section(QLatin1Char('/'), 2, 2)
                             : QUrl(request.url).host();
    const QString text = net::connectFailureText(
        response.failure, host,
        int(std::chrono::duration_cast<std::chrono::seconds>(waited).count()));
    // Which check of the peer failed is in libcurl's words alone.
    return response.failure == net::ConnectFailure::Tls
               ? text + QStringLiteral(": ") + response.error
               : text;
}

std::optional<QByteArray> headerValue(const HttpResponse& response, QByteArrayView name) {
    for (const HttpHeader& header : response.headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return std::nullopt;
}

} // namespace kl::platform::http
