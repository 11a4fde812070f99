#include "platform/ftp/ftp_client.h"

#include <mutex>

#include <curl/curl.h>

#include <QUrl>

namespace kl::platform {

namespace {

using Stage = FtpDeleteResult::Stage;

void initialiseOnce() {
    static std::once_flag done;
    std::call_once(done, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The session's URL names the folder, so that libcurl changes to it after the login; with two
// slashes after the host the path is taken from the root ("ftp://host:21//" is "CWD /").
QByteArray folderUrl(const FtpDeleteRequest& request) {
    QByteArray folder = QUrl::toPercentEncoding(request.folder, "/");
    if (!folder.endsWith('/'))
        folder += '/';
    return "ftp://" + QUrl::toPercentEncoding(request.host, ":[]") + ':' +
           QByteArray::number(request.port) + '/' + folder;
}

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

} // namespace

FtpDeleteResult ftpDeleteFile(const FtpDeleteRequest& request) {
    FtpDeleteResult outcome;
    // A line break in the name would start a second command of the caller's choosing.
    if (request.fileName.isEmpty() || request.fileName.contains(QLatin1Char('\r')) ||
        request.fileName.contains(QLatin1Char('\n')) || request.fileName.contains(QChar(0))) {
        outcome.stage = Stage::Delete;
        outcome.error = QStringLiteral("file name refused: empty or holding a line break");
        return outcome;
    }
    initialiseOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        outcome.error = QStringLiteral("libcurl could not start a session");
        return outcome;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    curl_slist* commands =
        curl_slist_append(nullptr, ("DELE " + request.fileName.toUtf8()).constData());
    curl_easy_setopt(curl, CURLOPT_URL, folderUrl(request).constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // "USER" needs an argument: with no user name the login is libcurl's anonymous one.
    if (!request.userName.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, request.userName.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.toUtf8().constData());
    }
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = qgetenv("KESTRELINK_CA_FILE");
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long(request.connectTimeout.count() / 1000 + 1));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.totalTimeout.count()));
    // No transfer: after the folder change only the delete runs, then QUIT.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        outcome.stage = Stage::Done;
    } else {
        outcome.stage = failedStage(result);
        outcome.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
    }
    curl_slist_free_all(commands);
    curl_easy_cleanup(curl);
    return outcome;
}

} // namespace kl::platform
