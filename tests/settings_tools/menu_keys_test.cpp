/*
 * Tests menu key generation and the upload report. Each key is seven digits followed by a
 * two-digit suffix, and small numbers keep their leading zeros. The report puts the changed and
 * enabled counts before both keys.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "settings_tools/menu_keys.h"

namespace kl::settings_tools {
namespace {

TEST(MenuKeys, TwoPressesGiveTwoDifferentPairsOfNineDigits) {
    const QRegularExpression configForm("^\\d{7}01$");
    const QRegularExpression bioForm("^\\d{7}02$");
    const QString firstConfig = newMenuKey(ConfigKeySuffix);
    const QString firstBio = newMenuKey(BioKeySuffix);
    const QString secondConfig = newMenuKey(ConfigKeySuffix);
    const QString secondBio = newMenuKey(BioKeySuffix);
    for (const QString& key : {firstConfig, secondConfig})
        EXPECT_TRUE(configForm.match(key).hasMatch()) << key.toStdString();
    for (const QString& key : {firstBio, secondBio})
        EXPECT_TRUE(bioForm.match(key).hasMatch()) << key.toStdString();
    // The two pairs are compared whole, so only a repeat of both keys together fails this check.
    EXPECT_NE(firstConfig + firstBio, secondConfig + secondBio);
}

TEST(MenuKeys, SmallNumbersKeepTheirLeadingZeros) {
    bool sawLeadingZero = false;
    // The loop stops at the first key that starts with 0, after at most 200 keys. Every key must
    // be nine characters long, so small numbers are zero-padded.
    for (int i = 0; i < 200 && !sawLeadingZero; ++i) {
        const QString key = newMenuKey(ConfigKeySuffix);
        ASSERT_EQ(key.size(), 9);
        sawLeadingZero = key.startsWith('0');
    }
    // Over 200 keys a leading zero is all but certain (one in ten each).
    EXPECT_TRUE(sawLeadingZero);
}

TEST(MenuKeys, TheReportCountsChangedOfEnabled) {
    // The braced pair gives 1 changed out of 2 enabled.
    EXPECT_EQ(menuKeyUploadReport({1, 2}, "123456701", "765432102"),
              "1 of 2 Time Clock Menu Keys have successfully changed!\r\n"
              "Configuration Menu Key: 123456701\r\nRegistration Menu Key: 765432102");
}

} // namespace
} // namespace kl::settings_tools
