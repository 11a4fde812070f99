/*
 * Checks withSecretsMasked against a table of texts and the text each should show. Passwords,
 * keys, pass queries, JSON pass members, authorization headers and FTP PASS arguments become ****,
 * while names that only contain such words stay as they are. A second table checks mayHoldSecret,
 * the byte search over raw bytes, for each name in any case and at any position. The first test
 * also ties the two together.
 */
#include "platform/secret_mask.h"

#include <gtest/gtest.h>

namespace kl::platform {
namespace {

TEST(SecretMask, EveryFormOfSecretIsMaskedAndTheRestKept) {
    struct Case {
        const char* name;
        QString text;
        QString shown;
    };
    // In OdbcBracedDoubledBrace each doubled }} inside braces counts as one brace, so the value
    // {a}}b;c}}} ends at the last lone brace. The space after = goes with it. In PasswordKey the
    // masked value runs past the space to the end and takes the second key along.
    const Case cases[] = {
        {"OdbcPlain", "DSN=Site;UID=sa;PWD=secret;Server=h", "DSN=Site;UID=sa;PWD=****;Server=h"},
        {"OdbcBraced", "Driver={X};PWD={a;b};UID=u", "Driver={X};PWD=****;UID=u"},
        {"OdbcBracedDoubledBrace", "Driver={X};Pwd = {a}}b;c}}};UID=u",
         "Driver={X};Pwd =****;UID=u"},
        {"OdbcBracedOverLines", "PWD={a\r\nb~c};UID=u", "PWD=****;UID=u"},
        {"PasswordKey", "GPRS_PassWord=pw ODBC_USER_PASSWORD=x", "GPRS_PassWord=****"},
        {"FrameKeys",
         "\x02"
         "ConfigKey=1234~BioKey=99~Other=1\x03",
         "\x02"
         "ConfigKey=****~BioKey=****~Other=1\x03"},
        {"NotAKey", "DSN=MyPWDStore;UID=u", "DSN=MyPWDStore;UID=u"},
        {"PassQuery", "GET /api/user?pass=s%26cret&id=7 HTTP/1.1",
         "GET /api/user?pass=****&id=7 HTTP/1.1"},
        {"PassQueryLast", "http://h:8090/getLog?pass=abc", "http://h:8090/getLog?pass=****"},
        {"NotAPassQuery", "bypass=1&compass=2", "bypass=1&compass=2"},
        {"JsonPass", R"({"pass":"s\"e}c","id":7})", R"({"pass":"****","id":7})"},
        {"JsonPassIndented", "{\n    \"pass\": \"abc\",\n    \"id\": 7\n}",
         "{\n    \"pass\": \"****\",\n    \"id\": 7\n}"},
        {"JsonPasswordNumber", R"({"WebPassword":1234})", R"({"WebPassword":"****"})"},
        {"JsonOtherMember", R"({"passive":"yes"})", R"({"passive":"yes"})"},
        {"AuthorizationHeader", "PUT /a HTTP/1.1\r\nauthorization: Basic YWRtaW46MTIz\r\nHost: h",
         "PUT /a HTTP/1.1\r\nauthorization: ****\r\nHost: h"},
        {"FtpPass", "> USER admin\n> PASS 1234\n< 230 Login successful.",
         "> USER admin\n> PASS ****\n< 230 Login successful."},
        {"FtpPassAlone", "pass 1234", "pass ****"},
        {"FtpPassiveReply", "Passive mode: OK", "Passive mode: OK"},
        {"Nothing", "Name=kept", "Name=kept"},
    };
    for (const Case& c : cases) {
        // Each case's name is attached to any failure inside this iteration, since every case
        // shares the same two expectations.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withSecretsMasked(c.text), c.shown);
        // The byte search that spares lines the mask never finds a text the mask would change.
        if (c.shown != c.text) {
            // Only texts the mask changes are checked here, so a search that flags an unchanged
            // text still passes.
            EXPECT_TRUE(mayHoldSecret(c.text.toLatin1()));
        }
    }
}

// "kE" and "authorizatio" stay unflagged because only a whole name counts, while the leading \x02
// and \xff bytes show that a name is found after any byte.
TEST(SecretMask, TheByteSearchFindsEachNameInAnyCaseAndAnyPlace) {
    const struct {
        QByteArray text;
        bool mayHold;
    } cases[] = {
        {"", false},
        {"  IP packet received CLOCK -> HOST Length= 66 Data=", false},
        {"0001.0002,I,1000,20/09/2024,08:00:00,,,,,,\r\n\xe9\xc0", false},
        {"[template data, 12 characters]<03>...", false},
        {"kE", false},
        {"KEY", true},
        {"x\x02pAsS", true},
        {"\xffPwD", true},
        {"aUtHoRiZaTiOn", true},
        {"authorizatio", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(mayHoldSecret(c.text), c.mayHold);
    }
}

} // namespace
} // namespace kl::platform
