/*
 * Runs one Python HTTP server per test, out of a temporary folder that holds the served files, the
 * canned answer body and the request log. Each public starter differs only in its mode arguments:
 * start() puts the log option in front of them and leaves launching, the port and the failure text
 * to startPythonServer. requests() then counts the log's lines afterwards.
 */
#include "support/http_test_server.h"

#include <QDir>
#include <QFile>

#include "support/child_process.h"

namespace kl::test {

namespace {

QString filesFolder(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("files"));
}

} // namespace

HttpTestServer::HttpTestServer() {
    // The served folder is made at once, so putFile works before and after the server starts.
    QDir().mkpath(filesFolder(m_dir));
}

HttpTestServer::~HttpTestServer() {
    stopChildProcess(m_process);
}

bool HttpTestServer::serveFiles() {
    return start({QStringLiteral("--directory"), filesFolder(m_dir)});
}

bool HttpTestServer::answerAlways(int status, const QByteArray& body) {
    const QString bodyPath = m_dir.filePath(QStringLiteral("body"));
    QFile file(bodyPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) {
        m_failure = QStringLiteral("cannot write the answer body");
        return false;
    }
    // The body is closed, so its bytes are on disk before the server first reads the file.
    file.close();
    return start({QStringLiteral("--status"), QString::number(status),
                  QStringLiteral("--body-file"), bodyPath});
}

bool HttpTestServer::echoRequests() {
    return start({QStringLiteral("--echo")});
}

bool HttpTestServer::answerPaced(qint64 total, qint64 chunk, std::chrono::milliseconds interval) {
    // The pacing goes as one "total,chunk,ms" argument; 1000, 100 and 50 ms give "1000,100,50".
    return start({QStringLiteral("--paced"),
                  QStringLiteral("%1,%2,%3").arg(total).arg(chunk).arg(interval.count())});
}

bool HttpTestServer::start(const QStringList& arguments) {
    return startPythonServer(
        m_process, QStringLiteral(KL_HTTP_FILE_SERVER_PATH),
        QStringList{QStringLiteral("--log"), m_dir.filePath(QStringLiteral("requests.log"))} +
            arguments,
        m_port, m_failure);
}

QString HttpTestServer::hostAndPath() const {
    return QStringLiteral("127.0.0.1:%1/").arg(m_port);
}

void HttpTestServer::putFile(const QString& name, const QByteArray& bytes) const {
    QFile file(QDir(filesFolder(m_dir)).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

int HttpTestServer::requests(const QString& requestStart) const {
    QFile log(m_dir.filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : log.readAll().split('\n'))
        count += line.contains(('"' + requestStart).toLatin1()) ? 1 : 0;
    return count;
}

} // namespace kl::test
