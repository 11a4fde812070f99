/*
 * Checks the http layer's URL text helpers: percentEncoded leaves only letters, digits and -._~
 * bare, urlDecoded undoes each escape once as UTF-8, joinUrl puts one slash between base and path,
 * isHttpsUrl wants the https scheme and a host, and urlForLog drops the user part, query and
 * fragment.
 */
#include <gtest/gtest.h>

#include "platform/http/url_text.h"

using namespace kl::platform::http;

namespace {

TEST(UrlText, PercentEncodingLeavesNoCharacterThatCouldChangeTheQuery) {
    EXPECT_EQ(percentEncoded("K-1._~"), "K-1._~");
    EXPECT_EQ(percentEncoded("a&b=c d#e?f/g+h%"), "a%26b%3Dc%20d%23e%3Ff%2Fg%2Bh%25");
    EXPECT_EQ(percentEncoded(QString::fromUtf8("é")), "%C3%A9");
}

TEST(UrlText, DecodingTurnsEscapesIntoUtf8TextOnce) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"A%20%26%20B", "A & B"}, {"50%2525", "50%25"}, {"a+b", "a+b"},
        {"100%", "100%"},         {"%zz", "%zz"},       {"%E2%82%AC5", "\u20AC5"},
    };
    // "50%2525" must decode to "50%25", not "50%", so escapes are undone in one pass only; a plus
    // stays a plus, and a bad or cut-off escape is kept as written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(urlDecoded(c.text), QString::fromUtf8(c.decoded));
    }
}

TEST(UrlText, JoinsWithExactlyOneSlash) {
    for (const char* base : {"https://h:1", "https://h:1/", "https://h:1//"}) {
        for (const char* path : {"APIv2/rest", "/APIv2/rest", "//APIv2/rest"}) {
            SCOPED_TRACE(std::string(base) + " + " + path);
            EXPECT_EQ(joinUrl(base, path), "https://h:1/APIv2/rest");
        }
    }
    // Only the slashes at the join collapse; the base's own path /api is kept.
    EXPECT_EQ(joinUrl("https://h/api/", "/APIv1"), "https://h/api/APIv1");
}

TEST(UrlText, OnlyTheHttpsSchemeWithAHostIsHttps) {
    EXPECT_TRUE(isHttpsUrl("https://cloud.site.invalid"));
    // Surrounding blanks and an upper-case scheme are still accepted.
    EXPECT_TRUE(isHttpsUrl(" HTTPS://127.0.0.1:8443/base "));
    for (const char* text : {"http://https.site.invalid", "https://", "https:/host", "host/https",
                             "ftp://h/https://h", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isHttpsUrl(text));
    }
}

TEST(UrlText, TheLogFormKeepsNoQueryAndNoUserPart) {
    EXPECT_EQ(urlForLog("https://user:pw@h:1/APIv2/rest/Account/GetStatus?API_key=K#x"),
              "https://h:1/APIv2/rest/Account/GetStatus");
}

} // namespace
