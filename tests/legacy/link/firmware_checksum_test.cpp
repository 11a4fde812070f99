/*
 * Tests functionComputeFirmwareCRC, which reads a firmware image and fills a FirmwareCrcInfo with
 * its size, the checksum in hex, and a second form holding the checksum's last four decimal
 * digits. It also sets a fixed file name and a time stamp from the pinned clock. A missing image
 * clears the size and both checksum forms and writes an error to the day's audit log.
 */
#include <gtest/gtest.h>

#include "legacy/link/firmware_checksum.h"
#include "model/firmware_crc_info.h"
#include "support/pinned_clock.h"
#include "support/standalone_error_reporter.h"
#include "support/temp_program_folder.h"

using kl::legacy::link::functionComputeFirmwareCRC;

namespace {

struct ImageCase {
    const char* name;
    QByteArray image;
    qint32 fileSize;
    QString fileCrc, fileCrcAlt;
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

class FirmwareChecksum : public ::testing::Test {
protected:
    kl::test::TempProgramFolder folder;
    // The pinned time 2026-12-11 14:05:09 gives MetaName "11/12/2026 14:05:09" and the audit file
    // Audit_20261211.log.
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))};
    kl::test::StandaloneErrorReporter reporting;
    kl::model::FirmwareCrcInfo crc;
};

class Images : public FirmwareChecksum, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(Images, GiveSizeAndBothChecksumForms) {
    const ImageCase& c = GetParam();
    folder.writeFile("firmware/new.bin", c.image);
    functionComputeFirmwareCRC(crc, reporting.errors, folder.filePath("firmware/new.bin"));
    EXPECT_EQ(crc.FileSize, c.fileSize);
    EXPECT_EQ(crc.FileCrc, c.fileCrc);
    EXPECT_EQ(crc.FileCrcAlt, c.fileCrcAlt);
    // FileName is "application.bin" whatever file was read, here new.bin.
    EXPECT_EQ(crc.FileName, "application.bin");
    EXPECT_EQ(crc.MetaName, "11/12/2026 14:05:09");
}

// Both forms carry an "0x" prefix and four digits: FileCrc is the CRC in hex, and FileCrcAlt is
// its decimal value cut or padded to four digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Images,
    ::testing::Values(
        // The CRC-16/XMODEM check value 0x31C3 is 12739: only its last four digits are kept.
        ImageCase{"CheckInput", "123456789", 9, "0x31C3", "0x2739"},
        ImageCase{"Empty", "", 0, "0x0000", "0x0000"},
        // 0x02C6 is 710: both forms are padded with zeros.
        ImageCase{"SmallChecksum", " \"", 2, "0x02C6", "0x0710"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirmwareChecksum, MissingImageIsReportedAndLeavesNoChecksum) {
    // Values left from an earlier image are set first, so the expectations show that a failed read
    // clears them.
    crc.FileSize = 9;
    crc.FileCrc = "0x31C3";
    functionComputeFirmwareCRC(crc, reporting.errors, folder.filePath("application.bin"));
    EXPECT_EQ(crc.FileSize, 0);
    EXPECT_TRUE(crc.FileCrc.isEmpty());
    EXPECT_TRUE(crc.FileCrcAlt.isEmpty());
    EXPECT_TRUE(folder.readFile("Logs/General Logs/Audit_20261211.log")
                    .contains("Error 53 in frmComms:functionComputeFirmwareCRC("));
}

} // namespace
