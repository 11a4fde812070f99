#pragma once

#include <chrono>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kl::test {

// A real HTTP server for one test (support/http_file_server.py, Python's http.server) on
// 127.0.0.1 with a free port. It serves the files put into its folder, or answers every
// request with one status and body, or echoes each request back, or sends a body at a pace of
// its own; it logs every request line,
// so a test can count what reached it. Stopped with the object.
class HttpTestServer {
public:
    // Serves the files of folder().
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Each starts the server; false, with the reason in failure(), when it did not come up.
    bool serveFiles();
    bool answerAlways(int status, const QByteArray& body);
    bool echoRequests();
    // Answers every GET with 200 and a body of `total` bytes, announced whole, sent `chunk`
    // bytes at a time `interval` apart.
    bool answerPaced(qint64 total, qint64 chunk, std::chrono::milliseconds interval);

    QString failure() const { return m_failure; }
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>/", the form of an update location without its scheme.
    QString hostAndPath() const;

    // Puts `bytes` into the served folder as `name`.
    void putFile(const QString& name, const QByteArray& bytes) const;
    // How many logged request lines start with `requestStart`, such as "GET /a.txt".
    int requests(const QString& requestStart) const;

private:
    bool start(const QStringList& arguments);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_failure;
};

} // namespace kl::test
