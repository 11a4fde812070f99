/*
 * Tests the timezones web helpers. subGetWEBFile and subGetAPIResonce run against local servers
 * that always answer one status and body. blnWriteWEBFile is checked for its line endings and its
 * refusal of a path outside the folder, and strGetWEBFileDetail for an empty result. Each fetch
 * test checks the two out flags, the response text, the request count and what the audit log
 * recorded.
 */
#include "support/generous_wait.h"
#include "timezones/web_files.h"
#include "update_fixture.h"

using namespace std::chrono_literals;

namespace {

// Both timeouts are GenerousWait, so a slow machine does not turn a fetch into a timeout failure.
const kl::platform::http::HttpTimeouts Patient{kl::test::GenerousWait, kl::test::GenerousWait};

class WebFilesTest : public kl::test::UpdateFixture {};

TEST_F(WebFilesTest, AFileFetchGoesByTheStatusFirst) {
    // Cases: a 200 body is trimmed of outer spaces. A 200 body of only spaces counts as failure. A
    // 404 alone sets notFound. A 500 fails and leaves the response empty even though it had a
    // body.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        bool success;
        bool notFound;
        QString response;
    } cases[] = {
        {"found", 200, "  [DETAILS]\r\nZone=Not Found Bay  ", true, false,
         "[DETAILS]\r\nZone=Not Found Bay"},
        {"blank", 200, "   ", false, false, ""},
        {"not found", 404, "404 Not Found", false, true, ""},
        {"server error", 500, "[DETAILS] [TIMEZONE_DETAILS]", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case keeps each request count starting at zero.
        kl::test::HttpTestServer server;
        ASSERT_TRUE(server.answerAlways(c.status, c.body)) << server.failure().toStdString();
        // The flags start opposite to the expected values and the response holds text, so each
        // case proves the call writes all three outputs.
        bool notFound = !c.notFound;
        bool success = !c.success;
        QString response = "left over";
        kl::timezones::subGetWEBFile(app, server.hostAndPath(), "Zones.txt", notFound, success,
                                     Patient, response);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(notFound, c.notFound);
        EXPECT_EQ(response, c.response);
        EXPECT_EQ(server.requests("GET /Zones.txt"), 1);
        EXPECT_TRUE(auditLog().contains("strURL: " + server.hostAndPath() + "\r\n"));
    }
    // The answer reaches the log on one line, its line ends shown; the failure with its status.
    EXPECT_TRUE(auditLog().contains("strResp: [DETAILS][0D][0A]Zone=Not Found Bay\r\n"));
    EXPECT_TRUE(auditLog().contains("the server answered status 500"));
}

TEST_F(WebFilesTest, AnApiFetchReportsItsFailureWithoutTheQuery) {
    kl::test::HttpTestServer server;
    ASSERT_TRUE(server.answerAlways(503, "busy"));
    bool notFound = true;
    bool success = true;
    QString response;
    kl::timezones::subGetAPIResonce(app, "http://" + server.hostAndPath(),
                                    "push.php?site=1&apikey=s3cr3t", notFound, success, Patient,
                                    response);
    EXPECT_FALSE(success);
    EXPECT_FALSE(notFound);
    // The logged call joins the base and the path with the query cut off, and the query's apikey
    // value never reaches the log.
    EXPECT_TRUE(
        auditLog().contains("subGetAPIResonce(http://" + server.hostAndPath() + "push.php)"));
    EXPECT_FALSE(auditLog().contains("s3cr3t"));

    kl::test::HttpTestServer answering;
    ASSERT_TRUE(answering.answerAlways(200, " Record not found "));
    // The flags still hold false from the first call, so notFound becoming true shows that a
    // trimmed "Record not found" body sets it while success stays false.
    kl::timezones::subGetAPIResonce(app, "http://" + answering.hostAndPath(), "get.php", notFound,
                                    success, Patient, response);
    EXPECT_FALSE(success);
    EXPECT_TRUE(notFound);
}

TEST_F(WebFilesTest, WrittenLinesEndInOneCrLf) {
    const struct {
        QString text;
        QByteArray written;
    } cases[] = {{"a\nb\n", "a\r\nb\r\n\r\n"}, {"a\r\nb", "a\r\nb\r\n"}, {"", "\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_TRUE(kl::timezones::blnWriteWEBFile(app, "Web.txt", c.text));
        EXPECT_EQ(folder.readFile("Web.txt"), c.written);
    }
    // A name that climbs out of the folder is refused, and the refusal is logged under the
    // function's name.
    EXPECT_FALSE(kl::timezones::blnWriteWEBFile(app, "../Web.txt", "a"));
    EXPECT_TRUE(auditLog().contains("blnWriteWEBFile()"));
}

TEST_F(WebFilesTest, AFileDetailIsEmptyWhenMissing) {
    folder.writeFile("Web.txt", "[DETAILS]\r\nVersion=2.1\r\n");
    EXPECT_EQ(kl::timezones::strGetWEBFileDetail(app, "DETAILS", "Version", "Web.txt"), "2.1");
    // A missing key and a missing file both give an empty string, and neither shows a dialog.
    EXPECT_EQ(kl::timezones::strGetWEBFileDetail(app, "DETAILS", "Created", "Web.txt"), "");
    EXPECT_EQ(kl::timezones::strGetWEBFileDetail(app, "DETAILS", "Version", "None.txt"), "");
    EXPECT_TRUE(dialogs.asked().empty());
}

} // namespace
