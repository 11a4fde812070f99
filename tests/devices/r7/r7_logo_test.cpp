/*
 * Tests deleting a clock's logo over FTP against a local server started per test, its root seeded
 * with a small logo.bmp. Each test points the fixture's clock at its own loopback address, calls
 * blnR7DeleteLogo through a fresh R7Call, then checks the result text, whether the file is still
 * on disk and what reached the audit log.
 */
#include <QFile>

#include "devices/r7/r7_fixture.h"
#include "devices/r7/r7_maintenance.h"
#include "support/ftp_server.h"

namespace kl::test {
namespace {

using namespace devices::r7;

// Clock 1.2 on an FTP server of its own at `Address`, its root holding logo.bmp.
class R7LogoTest : public R7Test {
protected:
    // Call this only inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT here returns from this helper
    // alone, so the test has to stop itself.
    void startFtp(const QString& address) {
        clock.IPAddress = address;
        ASSERT_TRUE(ftp.start(address, "admin", "1234")) << ftp.failure().toStdString();
        QFile logo(ftp.root() + "/logo.bmp");
        ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
        logo.write("BM logo");
    }
    bool logoPresent() const { return QFile::exists(ftp.root() + "/logo.bmp"); }

    FtpServer ftp;
};

// The server refuses TLS, so each session says its login went in the clear.
TEST_F(R7LogoTest, TheLogoIsDeletedAndASecondDeleteFindsNothing) {
    ASSERT_NO_FATAL_FAILURE(startFtp("127.0.24.1"));
    const QByteArray inClear = "FTP login sent unencrypted: the server refused TLS";
    R7Call remove = call();
    EXPECT_TRUE(blnR7DeleteLogo(remove));
    EXPECT_FALSE(logoPresent());
    EXPECT_EQ(remove.resultText, inClear);
    EXPECT_EQ(auditLog().count(inClear), 1);
    R7Call again = call();
    // The second delete reaches the server but finds no file, so it fails while still counting as
    // answered, and the clear-text note is logged a second time.
    EXPECT_FALSE(blnR7DeleteLogo(again));
    EXPECT_TRUE(again.answered);
    EXPECT_EQ(again.resultText, "logo.bmp not deleted: absent or not allowed; " + inClear);
    EXPECT_EQ(auditLog().count(inClear), 2);
}

TEST_F(R7LogoTest, AWrongPasswordGivesTheFtpErrorAndKeepsTheLogo) {
    ASSERT_NO_FATAL_FAILURE(startFtp("127.0.24.2"));
    clock.Password = "wrong-secret";
    R7Call remove = call();
    EXPECT_FALSE(blnR7DeleteLogo(remove));
    EXPECT_TRUE(remove.resultText.contains("530")) << remove.resultText.toStdString();
    EXPECT_TRUE(logoPresent());
    EXPECT_FALSE(auditLog().contains("wrong-secret"));
}

TEST_F(R7LogoTest, NoServerGivesTheConnectionError) {
    // No server is started, so nothing listens at this address and the call fails on connecting.
    clock.IPAddress = "127.0.24.3";
    R7Call remove = call();
    EXPECT_FALSE(blnR7DeleteLogo(remove));
    EXPECT_FALSE(remove.resultText.isEmpty());
}

} // namespace
} // namespace kl::test
