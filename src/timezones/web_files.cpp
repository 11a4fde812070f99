/*
 * Fetches text over HTTP and turns it into files and values in the program folder. The two fetches
 * build a GET with getRequest and send it through httpSend. They sort the answer into the caller's
 * success, notFound and response, and report other failures with webFailureText. blnWriteWEBFile
 * writes a fetched text with CR LF line ends, and the detail readers read keys back through the
 * settings store's INI reader.
 */
#include "timezones/web_files.h"

#include <optional>

#include "base/error_numbers.h"
#include "base/value_helpers.h"
#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/safe_file_name.h"
#include "state/app_context.h"

namespace kl::timezones {

namespace {

const QString Module = QStringLiteral("basThisApp");
constexpr qsizetype MaxDetailLength = 254;
// The owner may read and write; group and others may only read.
constexpr mode_t WebFileMode = 0644;

platform::http::HttpRequest getRequest(const QString& url,
                                       const platform::http::HttpTimeouts& timeouts) {
    platform::http::HttpRequest request;
    request.url = url;
    request.timeouts = timeouts;
    return request;
}

QString webFailureText(const platform::http::HttpRequest& request,
                       const platform::http::HttpResponse& answer) {
    // When the transfer got no answer, the client describes the failure; when there was an answer,
    // the text names its status and the start of its body, cut by textForLog to 200.
    if (!answer.answered)
        return platform::http::failureText(request, answer);
    return QStringLiteral("the server answered status %1: %2")
        .arg(answer.status)
        .arg(base::textForLog(QString::fromLatin1(answer.body), 200));
}

void audit(state::AppContext& app, const QString& text) {
    app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace

void subGetAPIResonce(state::AppContext& app, const QString& baseUrl, const QString& request,
                      bool& notFound, bool& success, const platform::http::HttpTimeouts& timeouts,
                      QString& response) {
    // notFound is not reset here, so a transfer that gets no answer leaves the caller's value as
    // it was.
    success = false;
    response.clear();
    const QString url = baseUrl + request;
    const platform::http::HttpRequest sent = getRequest(url, timeouts);
    const platform::http::HttpResponse answer = platform::http::httpSend(sent);
    // A 404 returns before any of the success checks, so success stays false.
    if (answer.answered && answer.status == 404) {
        notFound = true;
        return;
    }
    if (!answer.answered || answer.status != 200) {
        if (answer.answered)
            notFound = false;
        const QString withoutQuery = url.section(QLatin1Char('?'), 0, 0);
        app.reporter.subReportError(
            false, Module, QStringLiteral("subGetAPIResonce(%1)").arg(withoutQuery), QString(),
            base::ErrorNumber::WebRequestFailed, webFailureText(sent, answer));
        return;
    }
    const QString body = base::trimBlanks(QString::fromUtf8(answer.body));
    notFound = body.contains(QLatin1String("Not Found"), Qt::CaseInsensitive);
    if (body.isEmpty() || notFound)
        return;
    response = body;
    success = true;
}

void subGetWEBFile(state::AppContext& app, const QString& baseUrl, const QString& fileName,
                   bool& notFound, bool& success, const platform::http::HttpTimeouts& timeouts,
                   QString& response, const std::function<bool()>& abandonWhen) {
    success = false;
    notFound = false;
    response.clear();
    app.lamps.subShowCloudSendLight();
    audit(app, QStringLiteral("strURL: ") + baseUrl);
    const platform::http::HttpRequest sent =
        getRequest(QStringLiteral("http://") + baseUrl + fileName, timeouts);
    const platform::http::HttpResponse answer = platform::http::httpSend(sent, abandonWhen);
    // The body is decoded and logged before its status is looked at, so the audit log also gets
    // error pages.
    const QString body = base::trimBlanks(QString::fromLatin1(answer.body));
    audit(app, QStringLiteral("strResp: ") + base::textForLog(body));
    if (answer.answered && answer.status == 404) {
        notFound = true;
        return;
    }
    // A transfer stopped by abandonWhen ends here quietly, with success and notFound both false.
    if (!answer.answered && answer.error == platform::http::HttpStoppedError)
        return;
    if (!answer.answered || answer.status != 200) {
        app.reporter.subReportError(false, Module, QStringLiteral("subGetWEBFile(%1)").arg(baseUrl),
                                    QString(), base::ErrorNumber::WebRequestFailed,
                                    webFailureText(sent, answer));
        return;
    }
    if (body.isEmpty())
        return;
    app.lamps.subShowCloudReceiveLight();
    audit(app, QStringLiteral("Received response, loading the file"));
    response = body;
    audit(app, QStringLiteral("strFileInfo: ") + base::textForLog(response));
    success = true;
}

bool blnWriteWEBFile(state::AppContext& app, const QString& fileName, const QString& text) {
    QString path;
    QString failure;
    if (!platform::safePathInFolder(platform::programFolder(), fileName, path)) {
        failure = QStringLiteral("\"%1\" is not a file name in the program folder").arg(fileName);
    } else {
        QByteArray bytes;
        // Splitting "a\r\nb\n" gives "a\r", "b" and "", so the bytes become "a\r\nb\r\n\r\n".
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // toLatin1 turns each character outside Latin-1 into "?".
            bytes += line.toLatin1() + "\r\n";
        }
        // On failure, replaceFileAtomically fills `failure`, which the report below shares with
        // the bad-name case.
        if (platform::replaceFileAtomically(path, bytes, WebFileMode, failure))
            return true;
    }
    app.reporter.subReportError(false, Module, QStringLiteral("blnWriteWEBFile()"), QString(),
                                base::ErrorNumber::PathFileAccess, failure);
    return false;
}

QString strGetWEBFileDetail(state::AppContext& app, const QString& section, const QString& key,
                            const QString& fileName) {
    QString path;
    // A name that is not a plain file name in the program folder gives "" without showing a box.
    if (!platform::safePathInFolder(platform::programFolder(), fileName, path))
        return QString();
    return iniFileDetail(app, path, section, key, QStringLiteral("strGetWEBFileDetail"));
}

QString iniFileDetail(state::AppContext& app, const QString& path, const QString& section,
                      const QString& key, const QString& procedure) {
    std::optional<QString> value;
    QString failure;
    if (!app.profiles.readValue(path, section, key, value, failure)) {
        app.reporter.subShowErrorBox(procedure, base::ErrorNumber::PathFileAccess, failure);
        return QString();
    }
    // An absent key leaves `value` empty and gives "". A value longer than 254 characters keeps
    // only its first 254.
    return value.value_or(QString()).left(MaxDetailLength);
}

} // namespace kl::timezones
