/*
 * Runs lngConvHexStrToLong over a table of hex strings, checking each result and what it writes to
 * the day's audit log under a temporary program folder. Valid text converts, while bad characters
 * and overflow give 0 and a logged line.
 */
#include <gtest/gtest.h>

#include "legacy/link/hex_text.h"
#include "support/pinned_clock.h"
#include "support/standalone_error_reporter.h"
#include "support/temp_program_folder.h"

using kl::legacy::link::lngConvHexStrToLong;

namespace {

// expectedLog is the audit file's exact contents after the call; an empty value means the case
// logs nothing.
struct HexCase {
    const char* name;
    QString text;
    qint32 expected;
    QByteArray expectedLog;
};

void PrintTo(const HexCase& c, std::ostream* os) {
    *os << c.name;
}

class HexText : public ::testing::TestWithParam<HexCase> {
protected:
    kl::test::TempProgramFolder folder;
    // The pinned time names the log file (Audit_20261211.log) and gives every logged line its
    // "02:05:09 PM" prefix.
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))};
    kl::test::StandaloneErrorReporter reporting;
};

TEST_P(HexText, ConvertsOrReportsAndGivesZero) {
    const HexCase& c = GetParam();
    EXPECT_EQ(lngConvHexStrToLong(reporting.errors, c.text), c.expected);
    EXPECT_EQ(folder.readFile("Logs/General Logs/Audit_20261211.log"), c.expectedLog);
}

// "12g4" is logged as "12G4", so the text is upper-cased before it is reported; "80000000" is one
// past 0x7FFFFFFF and is the only case that logs an overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexText,
    ::testing::Values(
        HexCase{"LowerCase", "ff", 255, {}}, HexCase{"Largest", "7FFFFFFF", 2147483647, {}},
        HexCase{"TableEntry", "C0C1", 0xC0C1, {}}, HexCase{"Empty", "", 0, {}},
        HexCase{"InvalidCharacter", "12g4", 0, "02:05:09 PM: Invalid hex value: 12G4\r\n"},
        HexCase{"Overflow", "80000000", 0,
                "02:05:09 PM: Error 6 in frmComms:lngConvHexStrToLong(80000000)\r\nOverflow\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
