/*
 * Tests the helpers that name clocks. getClockNetworkID and formatClockAddress turn a site and
 * clock number into a four-digits-each-side address, getClockNetworkInfo builds a clock's
 * connection text from its device family and connection letter, the clock group fill lists each
 * clock's address and name, and strGetCommmandName maps command numbers to names. Failures give
 * empty text and write an audit line. The fixture turns on both log switches and pins the clock to
 * one date, so the day's audit file can be read back.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "base/log_writer.h"
#include "settings/clock_names.h"
#include "settings/command_names.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

// Every connection field gets a distinct value, so the connection text shows which field was
// chosen. The name is Clock site.number.
ClockRecord clockAt(const char* site, const char* number, const char* letter = "N") {
    ClockRecord clock;
    clock.SiteNumber = site;
    clock.ClockNumber = number;
    clock.ConnectionType = letter;
    clock.IPAddress = "10.1.2.3";
    clock.CommPort = "4";
    clock.HostName = "gate.site.invalid";
    clock.PhoneNumber = "0399990000";
    clock.ClockName = QStringLiteral("Clock %1.%2").arg(site, number);
    return clock;
}

class ClockNames : public ::testing::Test {
protected:
    ClockNames() {
        // Reports reach the audit log only with both switches on.
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
    }
    // Reads the pinned day's audit file, or gives empty bytes when nothing was logged.
    QByteArray auditLog() const {
        QFile file(kl::base::LogWriter::dailyLogPath(kl::base::GeneralLogsFolder,
                                                     kl::base::AuditPrefix, QDate(2026, 12, 11)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    kl::test::TempProgramFolder folder;
    // The pinned date fixes the name of the daily log file that auditLog() opens.
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0))};
    kl::state::AppContext app;
};

// Site and number are trimmed and zero-padded to four digits. Longer numbers are kept whole, and a
// minus sign goes before the padding. For example " 7 " and "300" give 0007.0300, and "-5" gives
// -0005. Values from -32768 to 32767 are accepted.
TEST_F(ClockNames, AddressIsFourDigitsEachSide) {
    const struct {
        const char* site;
        const char* number;
        const char* expected;
    } cases[] = {{"1", "12", "0001.0012"},     {"0001", "12", "0001.0012"},
                 {"01", "1", "0001.0001"},     {" 7 ", "300", "0007.0300"},
                 {"12345", "1", "12345.0001"}, {"32767", "0", "32767.0000"},
                 {"-5", "1", "-0005.0001"},    {"-32768", "-12", "-32768.-0012"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        app.ClockTable = {clockAt(c.site, c.number)};
        // The table lookup and the direct formatter must give the same text.
        EXPECT_EQ(getClockNetworkID(app, 0), c.expected);
        QString address;
        QString failure;
        ASSERT_TRUE(formatClockAddress(c.site, c.number, address, failure));
        EXPECT_EQ(address, c.expected);
    }
}

// Empty text, letters, 40000 and -32769 each fail. The table lookup gives empty text and writes
// one audit line per case, four in all.
TEST_F(ClockNames, AddressThatCannotBeFormedIsEmptyAndReported) {
    const struct {
        const char* site;
        const char* number;
    } cases[] = {{"", "1"}, {"A1", "1"}, {"1", "40000"}, {"1", "-32769"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.site) + "." + c.number);
        app.ClockTable = {clockAt(c.site, c.number)};
        EXPECT_EQ(getClockNetworkID(app, 0), "");
        QString address;
        QString failure;
        EXPECT_FALSE(formatClockAddress(c.site, c.number, address, failure));
        EXPECT_FALSE(failure.isEmpty());
    }
    EXPECT_EQ(auditLog().count("getClockNetworkID(0)"), 4) << auditLog().toStdString();
}

TEST_F(ClockNames, IndexOutsideTheTableGivesEmptyTextAndAReport) {
    app.ClockTable = {clockAt("1", "1")};
    EXPECT_EQ(getClockNetworkID(app, 1), "");
    // Both an index past the end and a negative index give empty text and a report naming that
    // index.
    EXPECT_EQ(getClockNetworkID(app, -1), "");
    EXPECT_EQ(getClockNetworkInfo(app, 5), "");
    const QByteArray log = auditLog();
    EXPECT_TRUE(log.contains("getClockNetworkID(1)")) << log.toStdString();
    EXPECT_TRUE(log.contains("getClockNetworkID(-1)")) << log.toStdString();
    EXPECT_TRUE(log.contains("getClockNetworkInfo(5)")) << log.toStdString();
}

// Family 2 always gives the API endpoint, whatever the letter. Otherwise the letter decides, in
// either case. An unknown or empty letter gives empty text and, as the end checks, writes nothing
// to the log.
TEST_F(ClockNames, ConnectionTextFollowsFamilyThenLetter) {
    app.ExtDbSettings.APIEndPointURL = "https://cloud.example.invalid";
    const struct {
        const char* letter;
        qint16 family;
        const char* expected;
    } cases[] = {{"S", 2, "API:https://cloud.example.invalid"},
                 {"N", 2, "API:https://cloud.example.invalid"},
                 {"S", 0, "Comm:4"},
                 {"N", 3, "IP:10.1.2.3"},
                 {"n", 0, "IP:10.1.2.3"},
                 {"D", 4, "Hostname:gate.site.invalid"},
                 {"M", 0, "Phone:0399990000"},
                 {"g", 0, "GPRS:10.1.2.3"},
                 {"X", 0, ""},
                 {"", 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.letter) + " family " + std::to_string(c.family));
        ClockRecord clock = clockAt("1", "1", c.letter);
        clock.DeviceFamily = kl::model::DeviceFamily(c.family);
        app.ClockTable = {clock};
        EXPECT_EQ(getClockNetworkInfo(app, 0), c.expected);
    }
    EXPECT_TRUE(auditLog().isEmpty()) << auditLog().toStdString();
}

// A disabled clock is still listed. Each entry holds the address as Name and the clock name as
// Value.
TEST_F(ClockNames, ClockGroupsListEveryClockInTableOrder) {
    ClockRecord disabled = clockAt("2", "7");
    disabled.Enabled = false;
    app.ClockTable = {clockAt("1", "12"), disabled};
    ASSERT_TRUE(funcReadClockGroupFromKestrelink(app));
    ASSERT_EQ(app.ClockGroupCount, 2);
    ASSERT_EQ(app.ClockGroupList.size(), 2u);
    EXPECT_EQ(app.ClockGroupList[0].Name, "0001.0012");
    EXPECT_EQ(app.ClockGroupList[0].Value, "Clock 1.12");
    EXPECT_EQ(app.ClockGroupList[1].Name, "0002.0007");
    EXPECT_EQ(app.ClockGroupList[1].Value, "Clock 2.7");

    app.ClockTable.clear();
    // An empty table succeeds with a count of zero.
    ASSERT_TRUE(funcReadClockGroupFromKestrelink(app));
    EXPECT_EQ(app.ClockGroupCount, 0);
}

// The site North cannot form an address. The fill reports failure, yet the count already holds all
// four clocks, entries before the bad one are filled, and the entry after it stays empty.
TEST_F(ClockNames, ClockGroupFillStopsAtAClockWithoutAnAddress) {
    app.ClockTable = {clockAt("1", "1"), clockAt("1", "2"), clockAt("North", "3"),
                      clockAt("1", "4")};
    EXPECT_FALSE(funcReadClockGroupFromKestrelink(app));
    EXPECT_EQ(app.ClockGroupCount, 4);
    EXPECT_EQ(app.ClockGroupList[0].Name, "0001.0001");
    EXPECT_EQ(app.ClockGroupList[1].Name, "0001.0002");
    EXPECT_EQ(app.ClockGroupList[3].Name, "");
    EXPECT_TRUE(auditLog().contains("funcReadClockGroupFromKestrelink()"));
}

// Numbers outside the named set, including gaps such as 31, 32 and 40, negative numbers and
// numbers past 100, all give System Command.
TEST(CommandNames, NamesEveryListedCommandAndCallsTheRestSystemCommands) {
    const struct {
        qint16 number;
        const char* name;
    } cases[] = {{0, "Poll Time Clock"},
                 {6, "Download Clockings (No clear)"},
                 {17, "Archive New Biometric Images"},
                 {29, "Get Lastest Biometric Registration"},
                 {30, "Request Template Available"},
                 {33, "Requested Template Not Available"},
                 {51, "Set Uface external proximity reader"},
                 {52, "Set direction mode"},
                 {100, "Update Timezone Definitions"},
                 {31, "System Command"},
                 {32, "System Command"},
                 {40, "System Command"},
                 {-1, "System Command"},
                 {101, "System Command"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The function name is spelled with three m's, as it is declared.
        EXPECT_EQ(strGetCommmandName(c.number), c.name);
    }
}

} // namespace
