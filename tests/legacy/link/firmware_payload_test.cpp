/*
 * Tests firmwareNumber, which turns a "aaa.bbb.ccc" version text into one number. It also tests
 * reformatPayloadForFirmware, which trims each CRLF-ended line of an upload to what that firmware
 * accepts. Payloads for 1001069 and below keep three fields and 29 characters after the first
 * comma. Above that, each field is cut on its own and stray CR and LF inside lines are removed.
 * Both forms drop text after the last line end, and payloads with too many lines or fields are
 * refused and left unchanged.
 */
#include <gtest/gtest.h>

#include "legacy/link/firmware_payload.h"

using kl::legacy::link::firmwareNumber;
using kl::legacy::link::reformatPayloadForFirmware;

namespace {

// The groups combine as a*1000000 + b*1000 + c, so "001.001.070" is 1*1000000 + 1*1000 + 70 =
// 1001070. Text after the third group, such as " build 7", is ignored.
TEST(FirmwareNumber, ReadsTheThreeGroupsOfTheVersionText) {
    qint32 number = 0;
    EXPECT_TRUE(firmwareNumber("001.001.070", number));
    EXPECT_EQ(number, 1001070);
    EXPECT_TRUE(firmwareNumber("002.010.003 build 7", number));
    EXPECT_EQ(number, 2010003);
    for (const char* text : {"", "V1.1.70", "001.00x.070"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(firmwareNumber(text, number));
    }
}

struct Case {
    const char* name;
    qint32 firmware;
    QString payload;
    QString expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Reformat : public ::testing::TestWithParam<Case> {};

TEST_P(Reformat, FitsTheLinesToTheFirmware) {
    QString payload = GetParam().payload;
    QString failure;
    // The payload is rewritten in place. On refusal, failure holds the reason, which is printed if
    // this assertion fails.
    ASSERT_TRUE(reformatPayloadForFirmware(payload, GetParam().firmware, failure))
        << failure.toStdString();
    EXPECT_EQ(payload, GetParam().expected);
}

const QString Name40 = QStringLiteral("Bartholomew Fitzwilliam-Montgomery Jones"); // 40 characters
const QString Dept44 =
    QStringLiteral("Maintenance and Facilities Engineering Group"); // 44 characters

// Up to 1001069, the whole text after the first comma is cut to 29 characters before the line is
// cut to three fields. So Name40 keeps 29 characters, and a 28-character rest is kept whole. At
// 1001070 the cuts are per field: Name40 in the second field becomes 29, Dept44 in the fourth
// becomes 40, and the fifth field's 40 characters stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reformat,
    ::testing::Values(
        Case{"three fields kept up to 1001069", 1001069,
             QStringLiteral("1001,Ann Lee,0001,ABC,5\r\n2002,Bo,0002\r\n"),
             QStringLiteral("1001,Ann Lee,0001\r\n2002,Bo,0002\r\n")},
        Case{"after the first comma 29 characters at most", 1001069,
             QStringLiteral("1001,") + Name40 + QStringLiteral("\r\n"),
             QStringLiteral("1001,") + Name40.first(29) + QStringLiteral("\r\n")},
        Case{"a 28-character rest stays as it is", 1001022,
             QStringLiteral("7,") + QString(28, QLatin1Char('r')) + QStringLiteral("\r\n"),
             QStringLiteral("7,") + QString(28, QLatin1Char('r')) + QStringLiteral("\r\n")},
        Case{"cut first, then three fields", 1001069,
             QStringLiteral("1,") + QString(20, QLatin1Char('a')) + QStringLiteral(",b,c,d\r\n"),
             QStringLiteral("1,") + QString(20, QLatin1Char('a')) + QStringLiteral(",b\r\n")},
        Case{"every field cut above 1001069", 1001070,
             QStringLiteral("1001,") + Name40 + QStringLiteral(",0001,") + Dept44 +
                 QStringLiteral(",") + Name40 + QStringLiteral("\r\n"),
             QStringLiteral("1001,") + Name40.first(29) + QStringLiteral(",0001,") +
                 Dept44.first(40) + QStringLiteral(",") + Name40 + QStringLiteral("\r\n")},
        Case{"stray CR and LF dropped above 1001069", 1001070, QStringLiteral("1\r2,a\nb\r\n"),
             QStringLiteral("12,ab\r\n")},
        Case{"text after the last line end dropped", 1001070, QStringLiteral("1,a\r\n2,b"),
             QStringLiteral("1,a\r\n")}));

TEST(ReformatLimits, TooManyLinesOrFieldsAreRefusedAndLeaveThePayload) {
    QString failure;
    // 5001 lines are refused and the text stays exactly as it was, while 5000 lines are accepted.
    QString lines = QStringLiteral("1,a\r\n").repeated(5001);
    const QString before = lines;
    EXPECT_FALSE(reformatPayloadForFirmware(lines, 1001070, failure));
    EXPECT_EQ(lines, before);
    QString allowed = QStringLiteral("1,a\r\n").repeated(5000);
    EXPECT_TRUE(reformatPayloadForFirmware(allowed, 1001070, failure));

    // Twenty "f," plus a final "f" makes a 21-field line, which is refused at 1001070. Twenty
    // fields pass.
    QString fields = QStringLiteral("f,").repeated(20) + QStringLiteral("f\r\n");
    EXPECT_FALSE(reformatPayloadForFirmware(fields, 1001070, failure));
    QString twenty = QStringLiteral("f,").repeated(19) + QStringLiteral("f\r\n");
    EXPECT_TRUE(reformatPayloadForFirmware(twenty, 1001070, failure));
    // The three-field form does not count fields.
    EXPECT_TRUE(reformatPayloadForFirmware(fields, 1001069, failure));
}

} // namespace
