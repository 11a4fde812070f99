/*
 * Tests the link's checksum code. The CRC tables are checked entry by entry against bit-by-bit
 * builds of their polynomials. crc16Modbus is checked at every length against the bitwise
 * definition, from two start values. crcHexDigits must give four-digit text. cmdCheckCRC, which
 * checks a received frame's trailing digits, is run through a fixture with audit logging on and a
 * pinned date. It must reload the clock table's watchdog only on a match, and log short text or an
 * unknown clock.
 */
#include <gtest/gtest.h>

#include "legacy/link/crc16.h"
#include "legacy/link/crc_tables.h"
#include "legacy/link/frame_checksum.h"
#include "link_test_support.h"
#include "support/pinned_clock.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

using kl::legacy::link::cmdCheckCRC;
using kl::legacy::link::Crc16Table;
using kl::legacy::link::crcHexDigits;
using kl::legacy::link::FirmwareCrcTable;
using kl::test::referenceDigits;

namespace {

// Table entries computed bit by bit from the polynomials' definitions.
quint16 reflectedEntry(int index) {
    // This is the reflected form, shifting right with 0xA001. For index 128 (0x80), seven shifts
    // leave 1, and the eighth gives 0 ^ 0xA001 = 0xA001, which is the expected Crc16Table[128].
    quint16 crc = index;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    return crc;
}

quint16 msbFirstEntry(int index) {
    // This is the MSB-first form with 0x1021 on the top byte. For index 1 (0x0100), seven shifts
    // reach 0x8000, and the eighth drops the top bit to 0 and XORs in 0x1021, which is
    // FirmwareCrcTable[1]. Both branches end truncated to 16 bits.
    quint16 crc = index << 8;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? static_cast<quint16>(crc << 1) ^ 0x1021 : crc << 1;
    return crc;
}

// The spot checks pin well-known entries, and the loop then compares all 256 entries of both
// tables with the bitwise builds.
TEST(CrcTables, HoldTheStandardEntries) {
    EXPECT_EQ(Crc16Table[1], 0xC0C1);
    EXPECT_EQ(Crc16Table[128], 0xA001);
    EXPECT_EQ(Crc16Table[255], 0x4040);
    EXPECT_EQ(FirmwareCrcTable[1], 0x1021);
    EXPECT_EQ(FirmwareCrcTable[128], 0x9188);
    EXPECT_EQ(FirmwareCrcTable[255], 0x1EF0);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Crc16Table[i], reflectedEntry(i));
        EXPECT_EQ(FirmwareCrcTable[i], msbFirstEntry(i));
    }
}

// Checked bit by bit from the definition, over every length up to many steps of either fast
// reading (folding 16 bytes a step, the tables 8), and continuing from another checksum.
TEST(Crc16Modbus, MatchesTheBitByBitChecksumAtEveryLength) {
    QByteArray bytes;
    // i * 37 + 11 wraps into char, giving 300 varied byte values.
    for (int i = 0; i < 300; ++i)
        bytes += char(i * 37 + 11);
    for (const quint16 start : {quint16(0xFFFF), quint16(0x1234)}) {
        for (qsizetype length = 0; length <= bytes.size(); ++length) {
            SCOPED_TRACE(length);
            quint16 expected = start;
            for (const char byte : bytes.first(length)) {
                // Each byte is XORed into the low bits before its eight reflected shifts, which is
                // the reading order the Modbus variant uses.
                expected ^= quint8(byte);
                for (int bit = 0; bit < 8; ++bit)
                    expected = (expected & 1) ? (expected >> 1) ^ 0xA001 : expected >> 1;
            }
            EXPECT_EQ(kl::legacy::link::crc16Modbus(bytes.first(length), start), expected);
        }
    }
}

// crcHexDigits pads to four upper-case hex digits, most significant first, so 0xC3 becomes "00C3"
// and 0 becomes "0000".
TEST(CrcDigits, KeepLeadingZerosMostSignificantFirst) {
    EXPECT_EQ(crcHexDigits(0x0A1F), "0A1F");
    EXPECT_EQ(crcHexDigits(0xC3), "00C3");
    EXPECT_EQ(crcHexDigits(0x4B37), "4B37");
    EXPECT_EQ(crcHexDigits(0), "0000");
}

class FrameChecksum : public ::testing::Test {
protected:
    // Audit and general-error logging are switched on so failures reach the log. The pinned date
    // 2026-12-11 gives the file name Audit_20261211.log.
    FrameChecksum() {
        services.settings.AuditLogEnabled = true;
        services.settings.LogGeneralErrors = true;
    }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))};
    kl::test::StandaloneFamilyServices services;
    kl::test::FakeClockTable clocks;
};

TEST(CrcOfAFrame, MatchesTheStandardCheckValueAndAnOutsideReference) {
    using kl::legacy::link::crc16Modbus;
    // "123456789" is the standard check input, and 0x4B37 is the CRC-16/MODBUS check value for it.
    EXPECT_EQ(crcHexDigits(crc16Modbus("123456789")), "4B37");
    const QByteArray frame = "\x01"
                             "00010002000199991"
                             "0"
                             "STA\x02\x03";
    EXPECT_EQ(crcHexDigits(crc16Modbus(frame)), referenceDigits(frame));
}

struct CheckCase {
    const char* name;
    QByteArray received;
    bool expectedOk;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

// The frame is built from adjacent literals. Body drops its leading SOH (\x01), because the
// received text in these cases starts after it.
const QByteArray Frame = "\x01"
                         "00010002000199991"
                         "0"
                         "ACK\x03";
const QByteArray Body = Frame.mid(1);

class CheckCases : public FrameChecksum, public ::testing::WithParamInterface<CheckCase> {};

// The watchdog is reloaded once when the digits match and never when they do not.
TEST_P(CheckCases, PassesAndReloadsTheWatchdogOnlyWhenTheDigitsMatch) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(cmdCheckCRC(services.errors, clocks, 0, c.received), c.expectedOk);
    EXPECT_EQ(clocks.watchdogReloads, c.expectedOk ? 1 : 0);
}

// Digits are compared without regard to case and after trimming surrounding blanks. The SOH-alone
// case shows that the checksum covers an SOH the text does not hold: with only four characters
// there is no body, and the digits are the CRC of "\x01" by itself. Text shorter than four
// characters fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCases,
    ::testing::Values(
        CheckCase{"UpperCaseDigits", Body + referenceDigits(Frame), true},
        CheckCase{"LowerCaseDigits", Body + referenceDigits(Frame).toLower(), true},
        CheckCase{"BlanksAroundTheText", "  " + Body + referenceDigits(Frame) + " ", true},
        CheckCase{"WrongDigits", Body + "0000", false},
        CheckCase{"ChangedBody", "1" + Body.mid(1) + referenceDigits(Frame), false},
        CheckCase{"FourCharactersAreTheChecksumOfSohAlone", referenceDigits("\x01"), true},
        CheckCase{"FourCharactersThatAreNot", "1234", false},
        CheckCase{"ShorterThanFour", "123", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameChecksum, ShortTextIsReportedAsAFailure) {
    // Text too short to hold four digits fails and is logged under frmComms:cmdCheckCRC().
    EXPECT_FALSE(cmdCheckCRC(services.errors, clocks, 0, "12"));
    EXPECT_TRUE(auditLog().contains("frmComms:cmdCheckCRC()"));
}

TEST_F(FrameChecksum, ClockOutsideTheTableFailsEvenWithMatchingDigits) {
    // The digits match, but clock 7 is not in the FakeClockTable, so the check fails and logs
    // "Subscript out of range".
    EXPECT_FALSE(cmdCheckCRC(services.errors, clocks, 7, Body + referenceDigits(Frame)));
    EXPECT_TRUE(auditLog().contains("cmdCheckCRC()\r\nSubscript out of range"));
}

} // namespace
