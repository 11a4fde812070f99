/*
 * Runs three kinds of FTP session over libcurl: delete one file, upload one file, and try a
 * listing in passive and active mode. Each blocking function starts a session with newSession,
 * sets the shared options with setUpSession, and hangs a ControlWatch on libcurl's debug callback
 * to log control lines and note a login sent before TLS. It then performs the session and turns
 * the result into its outcome. The public functions run these through resultWhileEventsTurn or
 * runWhileEventsTurn while the caller's thread keeps turning events. An upload shares an atomic
 * per-cent between libcurl's progress callback and the caller's side, which polls it.
 */
#include "platform/ftp/ftp_client.h"

#include <atomic>
#include <memory>

#include <QFile>
#include <QUrl>

#include "platform/curl_library.h"
#include "platform/event_pump.h"
#include "platform/secret_mask.h"

namespace kl::platform::ftp {

namespace {

using Stage = FtpDeleteResult::Stage;

// A line break in a name would start a second command of the caller's choosing.
bool isSafeRemoteName(const QString& name) {
    // A NUL would also cut short the C string handed to libcurl for the command.
    return !name.isEmpty() && !name.contains(QLatin1Char('\r')) &&
           !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

// The session's URL names the folder, so that libcurl changes to it after the login; with two
// slashes after the host the path is taken from the root ("ftp://host:21//" is "CWD /").
QByteArray folderUrl(const FtpLogin& login, const QString& folderPath) {
    QByteArray folder = QUrl::toPercentEncoding(folderPath, "/");
    if (!folder.endsWith('/'))
        folder += '/';
    // ":", "[" and "]" are kept so that a bracketed IPv6 host stays readable to libcurl.
    return "ftp://" + QUrl::toPercentEncoding(login.host, ":[]") + ':' +
           QByteArray::number(login.port) + '/' + folder;
}

// A refused access is the folder change failing and a quote error is the DELE failing; every other
// failure, a timeout included, is counted as not getting in.
Stage failedStage(CURLcode result) {
    switch (result) {
    case CURLE_REMOTE_ACCESS_DENIED:
        return Stage::ChangeFolder;
    case CURLE_QUOTE_ERROR:
        return Stage::Delete;
    default:
        return Stage::Login;
    }
}

// Owning the handle and the command list in unique_ptr releases them on every return path, through
// the loaded library.
struct CurlDeleter {
    void operator()(CURL* curl) const { libcurl().easyCleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { libcurl().slistFreeAll(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CommandList = std::unique_ptr<curl_slist, SlistDeleter>;

const QString NoSession = QStringLiteral("libcurl could not start a session");

// A new session; null, with why in `failure`, when none could be started.
CurlHandle newSession(QString& failure) {
    // loadLibcurl writes its own reason into `failure`.
    if (!loadLibcurl(failure))
        return CurlHandle();
    CurlHandle session(libcurl().easyInit());
    if (!session)
        failure = NoSession;
    return session;
}

// The options every session shares: the login, TLS when the server takes it, the bounds.
void setUpSession(CURL* curl, const FtpLogin& login, const QByteArray& url, char* errorText) {
    libcurl().easySetopt(curl, CURLOPT_URL, url.constData());
    libcurl().easySetopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    libcurl().easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    // "USER" needs an argument: with no user name the login is libcurl's anonymous one.
    if (!login.userName.isEmpty()) {
        // libcurl copies string options, so the temporary UTF-8 arrays may go at the end of the
        // statement.
        libcurl().easySetopt(curl, CURLOPT_USERNAME, login.userName.toUtf8().constData());
        libcurl().easySetopt(curl, CURLOPT_PASSWORD, login.password.toUtf8().constData());
    }
    // TRY asks for AUTH TLS but goes on in the clear when refused; ControlWatch is what notices
    // that case.
    libcurl().easySetopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    libcurl().easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    libcurl().easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = qgetenv("KESTRELINK_CA_FILE");
    if (!caFile.isEmpty())
        libcurl().easySetopt(curl, CURLOPT_CAINFO, caFile.constData());
    libcurl().easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(login.connectTimeout.count()));
    // This bound is in whole seconds and rounded up: 10,000 ms gives 11 s, 500 ms gives 1 s.
    libcurl().easySetopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         long(login.connectTimeout.count() / 1000 + 1));
    libcurl().easySetopt(curl, CURLOPT_TIMEOUT_MS, long(login.totalTimeout.count()));
    // The buffer must outlive easyPerform; each caller keeps a zeroed array on its stack until
    // after the perform, so an empty buffer means libcurl wrote nothing.
    libcurl().easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
}

QString errorOf(CURLcode result, const char* errorText) {
    // With no message in the buffer, libcurl's generic words for the code stand in.
    return QString::fromUtf8(errorText[0] ? errorText : libcurl().easyStrerror(result));
}

// Follows the control connection: collects its lines, the password masked, when a log is
// wanted, and notes whether the login went out before TLS was set up.
struct ControlWatch {
    // Where the lines go; null for a delete, whose session is not logged.
    QString* log = nullptr;
    // Set when AUTH is sent and cleared at its final reply.
    bool authAsked = false;
    bool tlsUp = false;
    // Once set it stays set, even if a later AUTH succeeds.
    bool loginInClear = false;
};

// Three digits then the end or a space: "234 AUTH ok" is final, "220-Welcome" is a continuation
// line.
bool isFinalReply(const QString& line) {
    return line.size() >= 3 && line.at(0).isDigit() && line.at(1).isDigit() &&
           line.at(2).isDigit() && (line.size() == 3 || line.at(3) == QLatin1Char(' '));
}

// AUTH is sent before USER and PASS, so by then tlsUp says whether the AUTH reply was 234; a USER
// or PASS going out without it latches loginInClear.
void followControlLine(ControlWatch& watch, curl_infotype type, const QString& line) {
    if (type == CURLINFO_HEADER_OUT) {
        if (line.startsWith(QLatin1String("AUTH "), Qt::CaseInsensitive))
            watch.authAsked = true;
        const bool login = line.startsWith(QLatin1String("USER "), Qt::CaseInsensitive) ||
                           line.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive);
        if (login && !watch.tlsUp)
            watch.loginInClear = true;
    } else if (watch.authAsked && isFinalReply(line)) {
        watch.authAsked = false;
        watch.tlsUp = line.startsWith(QLatin1String("234"));
    }
}

// Only header lines are the control connection; data and TLS traffic are passed over. Returning 0
// is what libcurl requires of this callback.
int watchControlLine(CURL*, curl_infotype type, char* data, size_t size, void* target) {
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
    ControlWatch& watch = *static_cast<ControlWatch*>(target);
    // Followed before the log check, so a session without a log still learns about a login in the
    // clear.
    followControlLine(watch, type, line);
    if (!watch.log)
        return 0;
    *watch.log += (type == CURLINFO_HEADER_OUT ? QStringLiteral("> ") : QStringLiteral("< ")) +
                  withSecretsMasked(line) + QLatin1Char('\n');
    return 0;
}

void watchControlConnection(CURL* curl, ControlWatch& watch) {
    libcurl().easySetopt(curl, CURLOPT_DEBUGFUNCTION, watchControlLine);
    libcurl().easySetopt(curl, CURLOPT_DEBUGDATA, &watch);
    // libcurl calls the debug function only while verbose output is on.
    libcurl().easySetopt(curl, CURLOPT_VERBOSE, 1L);
}

// The per-cent sent, written by the transfer's thread and shown by the window's.
using UploadPercent = std::atomic<int>;

int noteUploadProgress(void* target, curl_off_t, curl_off_t, curl_off_t total, curl_off_t now) {
    // The total is 0 until known; 8,192 of 16,384 bytes stores 50. Returning 0 lets the transfer
    // go on.
    if (total > 0)
        static_cast<UploadPercent*>(target)->store(int(now * 100 / total));
    return 0;
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* file) {
    const qint64 read = static_cast<QFile*>(file)->read(buffer, qint64(size * count));
    // A read error aborts the upload; 0 at the end of the file tells libcurl the upload is
    // complete.
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

FtpDeleteResult deleteBlocking(const FtpDeleteRequest& request) {
    FtpDeleteResult outcome;
    // The name is refused without connecting, reported at the Delete stage.
    if (!isSafeRemoteName(request.fileName)) {
        outcome.stage = Stage::Delete;
        outcome.error = QStringLiteral("file name refused: empty or holding a line break");
        return outcome;
    }
    const CurlHandle curl = newSession(outcome.error);
    if (!curl)
        return outcome;
    char errorText[CURL_ERROR_SIZE] = {};
    const CommandList commands(
        libcurl().slistAppend(nullptr, ("DELE " + request.fileName.toUtf8()).constData()));
    setUpSession(curl.get(), request, folderUrl(request, request.folder), errorText);
    ControlWatch watch;
    watchControlConnection(curl.get(), watch);
    // No transfer: after the folder change only the delete runs, then QUIT.
    libcurl().easySetopt(curl.get(), CURLOPT_NOBODY, 1L);
    // POSTQUOTE commands run after the folder change, so a refused DELE shows as a quote error.
    libcurl().easySetopt(curl.get(), CURLOPT_POSTQUOTE, commands.get());

    const CURLcode result = libcurl().easyPerform(curl.get());
    // Reported whatever the result, since the login may have gone out before a later failure.
    outcome.loginInClear = watch.loginInClear;
    if (result == CURLE_OK) {
        outcome.stage = Stage::Done;
    } else {
        outcome.stage = failedStage(result);
        outcome.error = errorOf(result, errorText);
    }
    return outcome;
}

FtpUploadResult uploadBlocking(const FtpUploadRequest& request, UploadPercent& percent) {
    FtpUploadResult outcome;
    // The name is sent both in the URL and as DELE's argument, so it must be a single name with no
    // folder in it.
    if (!isSafeRemoteName(request.remoteName) || request.remoteName.contains(QLatin1Char('/'))) {
        outcome.error =
            QStringLiteral("remote name refused: empty, a path or holding a line break");
        return outcome;
    }
    QFile file(request.localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        // A local file that does not open ends the upload before any session starts.
        outcome.error = file.errorString();
        return outcome;
    }
    const CurlHandle curl = newSession(outcome.error);
    if (!curl)
        return outcome;
    char errorText[CURL_ERROR_SIZE] = {};
    FtpLogin bounded = request;
    // One second per 16,384 bytes: a 1 MiB file adds 64 s to the 30 s default, 94 s in all.
    bounded.totalTimeout += std::chrono::seconds(file.size() / 16384);
    const QByteArray url =
        folderUrl(request, request.folder) + QUrl::toPercentEncoding(request.remoteName);
    setUpSession(curl.get(), bounded, url, errorText);
    ControlWatch watch{&outcome.sessionLog};
    watchControlConnection(curl.get(), watch);
    // The leading "*" lets the upload go on when there is nothing to delete.
    const CommandList commands(
        libcurl().slistAppend(nullptr, ("*DELE " + request.remoteName.toUtf8()).constData()));
    // PREQUOTE runs after the folder change and before the store.
    libcurl().easySetopt(curl.get(), CURLOPT_PREQUOTE, commands.get());
    if (!request.passive)
        libcurl().easySetopt(curl.get(), CURLOPT_FTPPORT, "-");
    libcurl().easySetopt(curl.get(), CURLOPT_UPLOAD, 1L);
    libcurl().easySetopt(curl.get(), CURLOPT_READFUNCTION, readFromFile);
    libcurl().easySetopt(curl.get(), CURLOPT_READDATA, &file);
    // The known size gives the progress callback its total.
    libcurl().easySetopt(curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    libcurl().easySetopt(curl.get(), CURLOPT_XFERINFOFUNCTION, noteUploadProgress);
    libcurl().easySetopt(curl.get(), CURLOPT_XFERINFODATA, &percent);
    // libcurl calls the progress function only while this is 0.
    libcurl().easySetopt(curl.get(), CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = libcurl().easyPerform(curl.get());
    outcome.loginInClear = watch.loginInClear;
    outcome.uploaded = result == CURLE_OK;
    if (!outcome.uploaded)
        outcome.error = errorOf(result, errorText);
    return outcome;
}

// Each mode gets a fresh session; one that cannot start adds its failed line, and the other mode
// is still tried.
QString testModesBlocking(const FtpLogin& login) {
    QString report;
    bool loginInClear = false;
    for (const bool passive : {true, false}) {
        const QString mode =
            passive ? QStringLiteral("Passive mode") : QStringLiteral("Active mode");
        QString failure;
        const CurlHandle curl = newSession(failure);
        if (!curl) {
            report += mode + QStringLiteral(": failed (") + failure + ")\n";
            continue;
        }
        char errorText[CURL_ERROR_SIZE] = {};
        QString sessionLog;
        setUpSession(curl.get(), login, folderUrl(login, QStringLiteral("/")), errorText);
        ControlWatch watch{&sessionLog};
        watchControlConnection(curl.get(), watch);
        if (!passive)
            libcurl().easySetopt(curl.get(), CURLOPT_FTPPORT, "-");
        libcurl().easySetopt(curl.get(), CURLOPT_DIRLISTONLY, 1L);
        // The listing itself is not wanted, only whether the data connection works.
        libcurl().easySetopt(
            curl.get(), CURLOPT_WRITEFUNCTION,
            +[](char*, size_t size, size_t count, void*) { return size * count; });
        const CURLcode result = libcurl().easyPerform(curl.get());
        report += mode + (result == CURLE_OK
                              ? QStringLiteral(": OK\n")
                              : QStringLiteral(": failed (") + errorOf(result, errorText) + ")\n");
        report += sessionLog;
        // Either mode's login in the clear adds the warning line once, at the end.
        loginInClear = loginInClear || watch.loginInClear;
    }
    if (loginInClear)
        report += FtpLoginInClearText + QLatin1Char('\n');
    return report;
}

} // namespace

FtpDeleteResult ftpDeleteFile(const FtpDeleteRequest& request) {
    // The request is captured by value, so the session runs on its own copy.
    return resultWhileEventsTurn([request] { return deleteBlocking(request); });
}

FtpUploadResult ftpUploadFile(const FtpUploadRequest& request) {
    FtpUploadRequest transferred = request;
    // The progress report belongs to the window's thread: it runs there, between event turns.
    transferred.percentDone = nullptr;
    // -1 means nothing sent yet, so the first real value, 0 included, differs from `shown` and is
    // reported.
    UploadPercent percent = -1;
    int shown = -1;
    FtpUploadResult outcome;
    runWhileEventsTurn(
        [transferred, &percent, &outcome] { outcome = uploadBlocking(transferred, percent); },
        [&] {
            const int now = percent.load();
            // Reported only when it changes, and only when the caller gave a callback.
            if (now != shown && now >= 0 && request.percentDone) {
                shown = now;
                request.percentDone(now);
            }
        });
    return outcome;
}

QString ftpTestModes(const FtpLogin& login) {
    return resultWhileEventsTurn([login] { return testModesBlocking(login); });
}

} // namespace kl::platform::ftp
