#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "platform/event_pump.h"
#include "platform/http/answer_words.h"
#include "platform/http/http_client.h"
#include "platform/http/http_connection.h"
#include "support/generous_wait.h"
#include "support/http_test_server.h"

using namespace std::chrono_literals;
using kl::platform::http::HttpRequest;
using kl::platform::http::httpSend;

namespace {

HttpRequest requestTo(const QString& url) {
    HttpRequest request;
    request.url = url;
    request.timeouts = {kl::test::GenerousWait, kl::test::GenerousWait};
    return request;
}

TEST(HttpClient, AGetReturnsStatusHeadersAndBody) {
    kl::test::HttpTestServer server;
    server.putFile("a.txt", "line one\r\nline two\r\n");
    ASSERT_TRUE(server.serveFiles()) << server.failure().toStdString();
    const auto answer = httpSend(requestTo("http://" + server.hostAndPath() + "a.txt"));
    ASSERT_TRUE(answer.answered) << answer.error.toStdString();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "line one\r\nline two\r\n");
    EXPECT_TRUE(answer.headers.contains(kl::platform::http::HttpHeader{"Content-Length", "20"}));

    const auto missing = httpSend(requestTo("http://" + server.hostAndPath() + "b.txt"));
    EXPECT_TRUE(missing.answered);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.reason, "File not found");
    EXPECT_EQ(server.requests("GET /"), 2);
}

// Headers the caller lists go out in its order, its Accept in place of none.
TEST(HttpClient, ListedHeadersKeepTheirOrder) {
    kl::test::HttpTestServer server;
    ASSERT_TRUE(server.echoRequests()) << server.failure().toStdString();
    HttpRequest request = requestTo("http://" + server.hostAndPath() + "push");
    request.method = "POST";
    request.headers = {{"Accept", "*/*"},
                       {"Accept-Encoding", "gzip, deflate"},
                       {"Content-Type", "application/json"},
                       {"Authorization", "Basic YWRtaW46"}};
    request.body = "{}";
    const auto answer = httpSend(request);
    ASSERT_TRUE(answer.answered) << answer.error.toStdString();
    const QString echoed = QString::fromLatin1(answer.body);
    EXPECT_TRUE(echoed.contains("Accept: */*\nAccept-Encoding: gzip, deflate\n"
                                "Content-Type: application/json\nAuthorization: Basic YWRtaW46\n"))
        << echoed.toStdString();
    EXPECT_EQ(echoed.count("Accept:"), 1);
}

// What reaches the wire is what the caller gave: its headers, its body, its credentials, and
// none that libcurl would add on its own.
TEST(HttpClient, SendsTheGivenMethodHeadersBodyAndBasicAuthOnly) {
    kl::test::HttpTestServer server;
    ASSERT_TRUE(server.echoRequests()) << server.failure().toStdString();
    HttpRequest request = requestTo("http://" + server.hostAndPath() + "push");
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray(2000, 'x');
    request.userName = "site";
    request.password = "secret";
    const auto answer = httpSend(request);
    ASSERT_TRUE(answer.answered) << answer.error.toStdString();
    const QString echoed = QString::fromLatin1(answer.body);
    EXPECT_TRUE(echoed.startsWith("POST /push HTTP/1.1\n"));
    EXPECT_TRUE(echoed.contains("Content-Type: application/json\n"));
    EXPECT_TRUE(echoed.contains("Authorization: Basic c2l0ZTpzZWNyZXQ=\n"));
    EXPECT_TRUE(echoed.endsWith(QByteArray(2000, 'x')));
    EXPECT_FALSE(echoed.contains("Expect:", Qt::CaseInsensitive));
    EXPECT_FALSE(echoed.contains("Accept:", Qt::CaseInsensitive));
    EXPECT_FALSE(echoed.contains("User-Agent:", Qt::CaseInsensitive));
}

TEST(HttpClient, APeerThatNeverAnswersEndsAtTheIdleTimeout) {
    // The kernel accepts the connection; nobody ever reads or answers it.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    HttpRequest request = requestTo(QString("http://127.0.0.1:%1/x").arg(silent.serverPort()));
    request.timeouts = {1s, 1s};
    QElapsedTimer took;
    took.start();
    const auto answer = httpSend(request);
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(answer.connectFailure, 0); // it did connect
    EXPECT_EQ(answer.failure, kl::platform::net::ConnectFailure::TimedOut);
    EXPECT_EQ(kl::platform::http::failureText(request, answer), "no answer within 1 s");
    EXPECT_GE(took.elapsed(), 950);
    EXPECT_LT(took.elapsed(), kl::test::GenerousWait.count());
}

// A transfer is bounded by its progress, not its total time. The bounds are scaled down here
// (an idle time of 1 s, a floor of 1,000 bytes a second over 2 s, where the program's are 60 s
// and 1,024 bytes a second over 60 s), so each case runs in seconds.
struct PacedCase {
    const char* name;
    qint64 total;
    qint64 chunk;
    std::chrono::milliseconds interval;
    // Empty when the whole body comes.
    QString words;
};

class PacedTransfer : public ::testing::TestWithParam<PacedCase> {};

TEST_P(PacedTransfer, EndsOnlyWhenItsProgressFails) {
    const PacedCase& c = GetParam();
    kl::test::HttpTestServer server;
    ASSERT_TRUE(server.answerPaced(c.total, c.chunk, c.interval)) << server.failure().toStdString();
    HttpRequest request = requestTo("http://" + server.hostAndPath() + "paced");
    request.timeouts.idle = 1s;
    request.timeouts.floorBytesPerSecond = 1'000;
    request.timeouts.floorWindow = 2s;
    QElapsedTimer took;
    took.start();
    const auto answer = httpSend(request);
    if (c.words.isEmpty()) {
        EXPECT_TRUE(answer.answered) << answer.error.toStdString();
        EXPECT_EQ(answer.body.size(), c.total);
        // It took longer than every bound of progress put together.
        EXPECT_GT(took.elapsed(), 4'000);
        return;
    }
    EXPECT_FALSE(answer.answered);
    EXPECT_TRUE(answer.body.isEmpty());
    EXPECT_EQ(answer.failure, kl::platform::net::ConnectFailure::TimedOut);
    EXPECT_EQ(kl::platform::http::failureText(request, answer), c.words);
    EXPECT_LT(took.elapsed(), 8'000);
}

INSTANTIATE_TEST_SUITE_P(
    HttpClient, PacedTransfer,
    ::testing::Values(
        // About 20 KB a second for 5 s: more than twice the floor window, five idle times.
        PacedCase{"steady", 100'000, 2'000, 100ms, {}},
        // A byte every 400 ms never lets the idle time run out, and ends at the floor.
        PacedCase{"trickle", 1'000, 1, 400ms,
                  "the transfer moved fewer than 1000 bytes a second for 2 s"},
        // Half the body, then nothing.
        PacedCase{"stall", 20'000, 10'000, 60s, "the answer stopped coming: no byte for 1 s"}),
    [](const ::testing::TestParamInfo<PacedCase>& info) { return info.param.name; });

// However well a transfer moves, it ends at its total time, so a peer that keeps just above the
// floor holds no run for hours. Scaled down as above: 3 s where the program's is 30 min.
TEST(HttpClient, ATransferThatKeepsMovingEndsAtItsTotalTime) {
    kl::test::HttpTestServer server;
    // About 20 KB a second, twenty times the floor, for 50 s.
    ASSERT_TRUE(server.answerPaced(1'000'000, 2'000, 100ms)) << server.failure().toStdString();
    HttpRequest request = requestTo("http://" + server.hostAndPath() + "paced");
    request.timeouts.idle = 1s;
    request.timeouts.floorBytesPerSecond = 1'000;
    request.timeouts.floorWindow = 2s;
    request.timeouts.total = 3s;
    QElapsedTimer took;
    took.start();
    const auto answer = httpSend(request);
    EXPECT_FALSE(answer.answered);
    EXPECT_TRUE(answer.body.isEmpty());
    EXPECT_EQ(answer.failure, kl::platform::net::ConnectFailure::TimedOut);
    EXPECT_EQ(kl::platform::http::failureText(request, answer),
              "the transfer was not done within 3 s, the longest a request may take");
    EXPECT_GE(took.elapsed(), 2'950);
    EXPECT_LT(took.elapsed(), kl::test::GenerousWait.count());
}

TEST(HttpClient, FailuresSayWhyWithoutAStatus) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    const struct {
        QString url;
    } cases[] = {{QString("http://127.0.0.1:%1/x").arg(port)},
                 {"ftp://127.0.0.1/x"},
                 {"file:///etc/passwd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const auto answer = httpSend(requestTo(c.url));
        EXPECT_FALSE(answer.answered);
        EXPECT_EQ(answer.status, 0);
        EXPECT_TRUE(answer.body.isEmpty());
        EXPECT_FALSE(answer.error.isEmpty());
        EXPECT_NE(answer.connectFailure, 0);
    }
}

// A connection's headers and credentials go with every request; the answer's headers are
// found by name in any letter case.
TEST(HttpConnection, KeepsItsHeadersForEveryRequestAndFindsAnswerHeadersByName) {
    kl::test::HttpTestServer server;
    ASSERT_TRUE(server.echoRequests()) << server.failure().toStdString();
    kl::platform::http::HttpConnection connection({kl::test::GenerousWait, kl::test::GenerousWait});
    connection.addHeader("X-Site", "7");
    connection.setBasicAuthentication("site", "secret");
    const QString first = connection.getText("http://" + server.hostAndPath() + "a");
    EXPECT_TRUE(first.contains("X-Site: 7\n")) << first.toStdString();
    EXPECT_EQ(connection.lastStatus(), 200);
    EXPECT_EQ(connection.lastHeader("content-length"), QByteArray::number(first.toUtf8().size()));
    EXPECT_FALSE(connection.lastHeader("X-Page-Size").has_value());

    const auto posted = connection.postJson("http://" + server.hostAndPath() + "b", "{}");
    ASSERT_TRUE(posted.has_value());
    const QString echoed = QString::fromLatin1(posted->body);
    EXPECT_TRUE(echoed.contains("X-Site: 7\n"));
    EXPECT_TRUE(echoed.contains("Authorization: Basic c2l0ZTpzZWNyZXQ=\n"));
    EXPECT_TRUE(echoed.contains("Content-Type: application/json\n"));
    // The content type was for that request only.
    const QString third = connection.getText("http://" + server.hostAndPath() + "c");
    EXPECT_FALSE(third.contains("Content-Type")) << third.toStdString();
}

TEST(HttpConnection, NoAnswerGivesEmptyTextStatusZeroAndTheReason) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    kl::platform::http::HttpConnection connection({kl::test::GenerousWait, kl::test::GenerousWait});
    EXPECT_EQ(connection.getText(QString("http://127.0.0.1:%1/x").arg(port)), "");
    EXPECT_EQ(connection.lastStatus(), 0);
    EXPECT_FALSE(connection.lastError().isEmpty());
    EXPECT_FALSE(connection.postJson(QString("http://127.0.0.1:%1/x").arg(port), "{}"));
}

TEST(HttpClient, ABodyBeyondTheLimitIsAFailure) {
    kl::test::HttpTestServer server;
    server.putFile("big.txt", QByteArray(100'000, 'b'));
    ASSERT_TRUE(server.serveFiles()) << server.failure().toStdString();
    HttpRequest request = requestTo("http://" + server.hostAndPath() + "big.txt");
    request.maxBodyBytes = 10'000;
    const auto answer = httpSend(request);
    EXPECT_FALSE(answer.answered);
    EXPECT_TRUE(answer.body.isEmpty());
    EXPECT_TRUE(answer.error.contains("longer than 10000 bytes"));
}

// Answers every request with `answer`'s bytes as they are, then closes the connection.
class RawAnswers : public QTcpServer {
public:
    explicit RawAnswers(QByteArray answer) : m_answer(std::move(answer)) {
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_request += socket->readAll();
                if (!m_request.contains("\r\n\r\n"))
                    return;
                socket->write(m_answer);
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const { return QString("http://127.0.0.1:%1/x").arg(serverPort()); }

private:
    QByteArray m_answer;
    QByteArray m_request;
};

// An answer that came, however damaged, is said as what it was, with its status when its
// status line came whole and the time it came; only a connection closed with nothing on it is
// no answer.
TEST(HttpClient, ADamagedAnswerIsSaidAsWhatCameAndWhen) {
    const struct {
        const char* name;
        QByteArray answer;
        QString words; // after "a damaged reply (", before "; it came after"
    } cases[] = {
        {"half a status line", "HTTP/1.1 2",
         "10 bytes that are no HTTP answer, then the "
         "connection closed"},
        {"a chunk size that is no number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nabc\r\n0\r\n\r\n",
         "status 200 OK, then a body in pieces (chunks) that do not read"},
        {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":",
         "status 200 OK, then the body ended short of the length the answer gave"},
        {"a broken header", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nbroken\r\n\r\n{}",
         "status 200 OK, then a status line or header line that does not read as HTTP"},
        {"garbage", "hello there\r\n", "bytes that are no HTTP answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawAnswers server(c.answer);
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        const HttpRequest request = requestTo(server.url());
        const auto answer = httpSend(request);
        EXPECT_FALSE(answer.answered);
        EXPECT_TRUE(answer.damaged);
        EXPECT_EQ(answer.failure, kl::platform::net::ConnectFailure::None);
        const QString words = kl::platform::http::failureText(request, answer);
        EXPECT_TRUE(words.startsWith("a damaged reply (" + c.words)) << words.toStdString();
        EXPECT_TRUE(QRegularExpression("; it came after \\d+\\.\\d s\\)$").match(words).hasMatch())
            << words.toStdString();
    }
    RawAnswers nothing("");
    ASSERT_TRUE(nothing.listen(QHostAddress::LocalHost, 0));
    const HttpRequest request = requestTo(nothing.url());
    const auto answer = httpSend(request);
    EXPECT_FALSE(answer.damaged);
    EXPECT_EQ(answer.failure, kl::platform::net::ConnectFailure::Closed);
    EXPECT_EQ(kl::platform::http::failureText(request, answer),
              "the connection was closed before an answer came");
}

// A whole answer that is no answer of the peer's to what was asked is said as what came: its
// status, where a redirect sends it, its body's kind. Read by its status alone, an empty 200 is
// the peer's answer; a web page never is.
TEST(HttpClient, AnAnswerInPlaceOfThePeersIsSaidAsWhatCame) {
    using kl::platform::http::AnswerRead;
    using kl::platform::http::AnswerVerdict;
    const struct {
        const char* name;
        QByteArray answer;
        AnswerVerdict json;
        AnswerVerdict statusOnly;
        QString words; // before ", 0.0 s after the request"
    } cases[] = {
        {"an empty 200", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
         AnswerVerdict::NotTheAnswer, AnswerVerdict::Taken, "status 200 OK with an empty body"},
        {"a page", "HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n<html></html>",
         AnswerVerdict::NotTheAnswer, AnswerVerdict::NotTheAnswer,
         "status 200 OK with an HTML page"},
        {"a 204", "HTTP/1.1 204 No Content\r\n\r\n", AnswerVerdict::NotTheAnswer,
         AnswerVerdict::NotTheAnswer, "status 204 No Content with an empty body"},
        {"a 302",
         "HTTP/1.1 302 Found\r\nLocation: http://elsewhere/login\r\nContent-Length: 0\r\n\r\n",
         AnswerVerdict::NotTheAnswer, AnswerVerdict::NotTheAnswer,
         "status 302 Found, a redirect to http://elsewhere/login, with an empty body"},
        {"the peer's JSON", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n{\"a\": 1}",
         AnswerVerdict::Taken, AnswerVerdict::Taken,
         "status 200 OK with a JSON answer with the members a"},
        {"a refusal", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", AnswerVerdict::Refused,
         AnswerVerdict::Refused, "status 403 Forbidden with an empty body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawAnswers server(c.answer);
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        const auto answer = httpSend(requestTo(server.url()));
        ASSERT_TRUE(answer.answered) << answer.error.toStdString();
        EXPECT_EQ(judgeAnswer(answer.status, answer.body, AnswerRead::Json), c.json);
        EXPECT_EQ(judgeAnswer(answer.status, answer.body, AnswerRead::StatusOnly), c.statusOnly);
        const QString words = kl::platform::http::answerText(
            answer.status, answer.reason, answer.body, answer.took,
            kl::platform::http::headerValue(answer, "Location").value_or(QByteArray()));
        EXPECT_TRUE(words.startsWith(c.words + ", ")) << words.toStdString();
        EXPECT_TRUE(words.endsWith(" s after the request")) << words.toStdString();
    }
}

// Answers with `answer`, a byte every `interval`.
class DrippingAnswer : public QTcpServer {
public:
    DrippingAnswer(QByteArray answer, std::chrono::milliseconds interval)
        : m_answer(std::move(answer)) {
        m_drip.setInterval(interval);
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            m_socket = nextPendingConnection();
            m_drip.start();
        });
        connect(&m_drip, &QTimer::timeout, this, [this] {
            if (m_sent < m_answer.size())
                m_socket->write(m_answer.mid(m_sent++, 1));
        });
    }
    QString url() const { return QString("http://127.0.0.1:%1/x").arg(serverPort()); }

private:
    QByteArray m_answer;
    qsizetype m_sent = 0;
    QTcpSocket* m_socket = nullptr;
    QTimer m_drip;
};

// Every byte moves a transfer, its status line's and headers' too: an answer whose headers come
// a byte at a time, each line slower than the idle time, is a crawl, ended by the floor, and
// never said as silence. Scaled down as above.
TEST(HttpClient, HeadersDrippedAByteAtATimeEndAtTheFloor) {
    DrippingAnswer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Content-Length: 2\r\n\r\n{}",
                          300ms);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    HttpRequest request = requestTo(server.url());
    request.timeouts.idle = 1s;
    request.timeouts.floorBytesPerSecond = 1'000;
    request.timeouts.floorWindow = 2s;
    const auto answer = httpSend(request);
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(answer.failure, kl::platform::net::ConnectFailure::TimedOut);
    EXPECT_EQ(kl::platform::http::failureText(request, answer),
              "the transfer moved fewer than 1000 bytes a second for 2 s");
}

} // namespace

// STOP reaches every wait on the stack: a transfer started from an event while another one
// that STOP abandons waits is abandoned by STOP too, at once, not when it ends by itself.
TEST(HttpClient, ATransferStartedInsideAnAbandonableOneIsAbandonedByItsCondition) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const HttpRequest request =
        requestTo(QString("http://127.0.0.1:%1/x").arg(silent.serverPort()));
    bool stop = false;
    bool innerWaits = false;
    kl::platform::http::HttpResponse inner;
    QTimer startInner;
    startInner.setSingleShot(true);
    QObject::connect(&startInner, &QTimer::timeout, [&] {
        innerWaits = true;
        inner = httpSend(request, [] { return false; });
    });
    QTimer pressStop;
    QObject::connect(&pressStop, &QTimer::timeout, [&] {
        if (innerWaits)
            stop = true;
    });
    startInner.start(20ms);
    pressStop.start(20ms);
    QElapsedTimer took;
    took.start();
    const auto outer = httpSend(request, [&] { return stop; });
    EXPECT_EQ(inner.error, kl::platform::http::HttpStoppedError);
    EXPECT_EQ(outer.error, kl::platform::http::HttpStoppedError);
    EXPECT_LT(took.elapsed(), kl::test::GenerousWait.count() / 2);
}

// A transfer without a condition of its own (one that must be carried through) is never
// abandoned, whatever it was started inside.
TEST(HttpClient, ATransferWithoutAConditionIsNotAbandonedInsideAnAbandonedOne) {
    kl::test::HttpTestServer server;
    ASSERT_TRUE(server.answerAlways(200, "done")) << server.failure().toStdString();
    const HttpRequest request = requestTo(QString("http://127.0.0.1:%1/x").arg(server.port()));
    kl::platform::AbandonableWait stopped([] { return true; });
    const auto answer = httpSend(request);
    EXPECT_TRUE(answer.answered) << answer.error.toStdString();
    EXPECT_EQ(answer.body, "done");
}
