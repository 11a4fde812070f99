/*
 * Tests the clock-test report helpers. They derive identity fields from a serial, a version reply
 * and a settings reply, then pick the report file's path and write the report there. Each file
 * test uses a temporary program folder with its own QA directory.
 */
#include <QDir>

#include <gtest/gtest.h>

#include "clock_service/clock_test_report.h"
#include "state/app_context.h"
#include "support/temp_program_folder.h"

namespace kl::test {
namespace {

using namespace clock_service;

// A fourteen-character serial gives its first twelve characters as six dash-separated pairs; a
// twelve-character or empty serial gives empty text.
TEST(ClockTestIdentity, FaceTerminalMacFromItsSerial) {
    EXPECT_EQ(faceTerminalMac("A1B2C3D4E5F6G7"), "A1-B2-C3-D4-E5-F6");
    EXPECT_EQ(faceTerminalMac("A1B2C3D4E5F6"), "");
    EXPECT_EQ(faceTerminalMac(""), "");
}

// Fields split on '~' and the CLIENT key matches in any case, so "client=Acme Ltd" keeps its
// space. With two CLIENT fields, the one whose value has no '=' wins. A reply without the key
// gives empty text.
TEST(ClockTestIdentity, ClientNameFromTheVersionReply) {
    const QList<QPair<QString, QString>> cases{
        {"V=3.1~CLIENT=ACME~X=1", "ACME"},
        {"client=Acme Ltd", "Acme Ltd"},
        {"CLIENT=A=B~CLIENT=ACME", "ACME"},
        {"VERSION 3.1", ""},
    };
    for (const auto& [reply, client] : cases)
        EXPECT_EQ(clientNameFromVersionReply(reply), client) << reply.toStdString();
}

// Keys match in any case, and the firmware is prefixed by the client name and a space when one is
// set. Without a client, FWV stays bare, and a serial value containing '=' leaves SerialNumber
// empty.
TEST(ClockTestIdentity, SettingsReplyLinesGiveSerialFirmwareAndMac) {
    ClockTestIdentity identity{"ACME", "old", "old", "old"};
    takeSettingsReplyIdentity(identity, "serialnumber=SN42\r\nFWV=1.2\r\nmac=00-11\r\nX=1");
    EXPECT_EQ(identity.SerialNumber, "SN42");
    EXPECT_EQ(identity.FirmwareVersion, "ACME 1.2");
    EXPECT_EQ(identity.MacAddress, "00-11");

    ClockTestIdentity noClient;
    takeSettingsReplyIdentity(noClient, "SerialNumber=12=4\r\nFWV=1.2");
    EXPECT_EQ(noClient.SerialNumber, "");
    EXPECT_EQ(noClient.FirmwareVersion, "1.2");
}

// A serial of letters, digits, dash, underscore and dot names the file. Empty text, path
// separators, "..", line breaks and spaces fall back to TestResults.txt in the same folder.
TEST(ClockTestReport, NamedAfterASafeSerialElseTestResults) {
    TempProgramFolder folder;
    QDir().mkpath(folder.filePath("QA"));
    const QString qa = folder.filePath("QA");
    const QList<QPair<QString, QString>> cases{
        {"SN-42_a.b", "SN-42_a.b.txt"},  {"", "TestResults.txt"},
        {"../evil", "TestResults.txt"},  {"a/b", "TestResults.txt"},
        {"SN42\r\n", "TestResults.txt"}, {"SN 42", "TestResults.txt"},
    };
    for (const auto& [serial, name] : cases)
        EXPECT_EQ(clockTestFilePath(qa, serial), QDir(qa).filePath(name)) << serial.toStdString();
}

// Each write replaces the file: the shorter second report leaves nothing of the first and gains a
// trailing CRLF. A missing folder is not created, and a blank QA folder gives an empty path, which
// the writer refuses.
TEST(ClockTestReport, EachSaveReplacesTheFileAndAMissingFolderFails) {
    TempProgramFolder folder;
    state::AppContext app;
    QDir().mkpath(folder.filePath("QA"));
    const QString path = clockTestFilePath(folder.filePath("QA"), "SN42");
    ASSERT_TRUE(blnWriteClockTestFile(app, path, "first report, longer than the second"));
    ASSERT_TRUE(blnWriteClockTestFile(app, path, "second"));
    EXPECT_EQ(folder.readFile("QA/SN42.txt"), "second\r\n");

    EXPECT_FALSE(blnWriteClockTestFile(app, folder.filePath("missing/SN42.txt"), "report"));
    EXPECT_FALSE(QDir(folder.filePath("missing")).exists());
    // No QA folder set is no place to save, not the folder the program runs in.
    EXPECT_EQ(clockTestFilePath(" ", "SN42"), "");
    EXPECT_FALSE(blnWriteClockTestFile(app, clockTestFilePath("", "SN42"), "report"));
}

} // namespace
} // namespace kl::test
