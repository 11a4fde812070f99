/*
 * Tests how readSettingsFile and writeSettingsFile carry the [CLOCKS] section of KVDClock.ini to
 * and from app.ClockTable. Each ClockN line is a comma-separated record. Old short lines take
 * defaults. A field that will not convert fails the whole load, keeps the previous table and
 * blocks saving. Lines cut short or holding stray bytes are set aside, named in
 * UnreadableClockLines or the audit log, and written back as they were. Saves renumber the lines
 * from Clock0, drop clocks whose Kept flag is off, and encrypt web credentials, which a load
 * leaves closed until openWebCredentials decrypts them.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "openssl_reference.h"
#include "settings/clock_lines.h"
#include "settings/ini_access.h"
#include "settings/settings_file.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

using namespace kl::model;
using namespace kl::settings;
using kl::test::opensslEncrypt;

namespace {

// A twelve-field line. Every field after the name is missing, so the load fills in its defaults.
const QByteArray FirstRunLine = "1,1,E,N,3,192.168.1.250,NA,NA,1,0,0,NA";

class ClockTable : public ::testing::Test {
protected:
    // Writes a whole KVDClock.ini. data adds keys to [DATA], such as LocalTimeZone, that some
    // defaults are taken from.
    void writeClocks(const QByteArray& lines, const QByteArray& data = QByteArray()) {
        folder.writeFile("KVDClock.ini", "[DETAILS]\r\nVersion=1.0.0\r\n[DATA]\r\n" + data +
                                             "[CLOCKS]\r\n" + lines);
    }
    // The failure text is kept so that assertions can print it or match it.
    bool load() {
        QString failure;
        const bool loaded = readSettingsFile(app, failure);
        lastFailure = failure;
        return loaded;
    }
    bool save() {
        QString failure;
        const bool saved = writeSettingsFile(app, failure);
        lastFailure = failure;
        return saved;
    }
    // Reads the raw saved line through the ini access layer, so tests see exactly the text that
    // was written.
    QString clockLine(int n) {
        return strGetIniFileDetail(app, "CLOCKS", QString("Clock%1").arg(n));
    }
    // The tests count the lines of this section by the NUL characters in it.
    QString clocksSection() { return strGetIniFileSection(app, "CLOCKS"); }
    // "site.clock" of each clock in table order.
    QStringList addresses() const {
        QStringList list;
        for (const ClockRecord& clock : app.ClockTable)
            list << clock.SiteNumber + "." + clock.ClockNumber;
        return list;
    }
    // Five clocks, Clock0 to Clock4, each with site 1, clock i+1, address 10.0.0.(i+1) and name
    // Clock i+1.
    static QByteArray fiveClocks() {
        QByteArray lines;
        for (int i = 0; i < 5; ++i)
            lines += "Clock" + QByteArray::number(i) + "=1," + QByteArray::number(i + 1) +
                     ",E,N,3,10.0.0." + QByteArray::number(i + 1) + ",NA,NA,1,0,0,Clock " +
                     QByteArray::number(i + 1) + "\r\n";
        return lines;
    }

    // The folder is built before the app context, and the pinned date fixes the audit file name
    // Audit_20261211.log.
    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0))};
    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
    QString lastFailure;
};

// The line's E, 1 and 0 fields become Enabled, Flag8 and TimeZoneIndex. Everything past field 12
// takes defaults, including the host name and the plain default web credentials. Kept is true and
// Selected is false.
TEST_F(ClockTable, FirstRunLineReadsFieldByField) {
    writeClocks("Clock0=" + FirstRunLine + "\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    ASSERT_EQ(app.ClockTable.size(), 1u);
    const ClockRecord& c = app.ClockTable[0];
    EXPECT_EQ(c.SiteNumber, "1");
    EXPECT_EQ(c.ClockNumber, "1");
    EXPECT_TRUE(c.Enabled);
    EXPECT_EQ(c.ConnectionType, "N");
    EXPECT_EQ(c.TimeoutSeconds, 3);
    EXPECT_EQ(c.IPAddress, "192.168.1.250");
    EXPECT_EQ(c.PhoneNumber, "NA");
    EXPECT_EQ(c.CommPort, "NA");
    EXPECT_TRUE(c.Flag8);
    EXPECT_EQ(c.Field9, 0.0f);
    EXPECT_EQ(c.TimeZoneIndex, 0);
    EXPECT_EQ(c.ClockName, "NA");
    EXPECT_EQ(c.DeviceFamily, kl::model::DeviceFamily::Legacy);
    EXPECT_EQ(c.HostName, "clock.example.invalid");
    EXPECT_EQ(c.SerialNumber, "");
    EXPECT_EQ(c.RemotePort, "");
    EXPECT_EQ(c.UserName, "admin");
    EXPECT_EQ(c.Password, "quintain");
    EXPECT_TRUE(c.Kept);
    EXPECT_FALSE(c.Selected);
    for (bool flag : {c.DirectionModeComplex, c.ClockInKey, c.ClockOutKey, c.UnpaidBreakKey,
                      c.PaidBreakKey, c.TransferKey})
        EXPECT_FALSE(flag);
}

TEST_F(ClockTable, FirstRunLineSavesAs24FieldsWithEncryptedCredentials) {
    writeClocks("Clock0=" + FirstRunLine + "\r\n");
    ASSERT_TRUE(load());
    // The save writes all 24 fields, with both credentials encrypted.
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    const QString userName = opensslEncrypt("admin");
    // Pins the reference helper's output for this input, so the helper itself is checked against a
    // fixed value.
    EXPECT_EQ(userName, "E4EC8B5F83B78811DF861D9288B720E1");
    EXPECT_EQ(clockLine(0), "1,1,E,N,3,192.168.1.250,NA,NA,1,0,0,NA,0,clock.example.invalid,,," +
                                userName + "," + opensslEncrypt("quintain") + ",0,0,0,0,0,0");
    ASSERT_TRUE(load());
    ASSERT_EQ(app.ClockTable.size(), 1u);
    // The reload leaves the credentials closed, and openWebCredentials decrypts them back to the
    // defaults.
    kl::settings::openWebCredentials(app, app.ClockTable[0]);
    EXPECT_EQ(app.ClockTable[0].UserName, "admin");
    EXPECT_EQ(app.ClockTable[0].Password, "quintain");
}

TEST_F(ClockTable, FullLineRoundTrips) {
    // In the phone field, %23 stands for a literal #. The booleans True and false are read in any
    // case and saved as 1 and 0.
    writeClocks("Clock0=7,42,F,D,15,10.1.2.3,555%23,2,0,2.5,4,Front Door,3,door.local,SN9,8090," +
                opensslEncrypt("user").toLatin1() + "," + opensslEncrypt("p@ss").toLatin1() +
                ",1,0,1,True,false,1\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    ASSERT_EQ(app.ClockTable.size(), 1u);
    kl::settings::openWebCredentials(app, app.ClockTable[0]);
    const ClockRecord c = app.ClockTable[0];
    EXPECT_FALSE(c.Enabled);
    EXPECT_EQ(c.ConnectionType, "D");
    EXPECT_EQ(c.TimeoutSeconds, 15);
    EXPECT_EQ(c.PhoneNumber, "555#");
    EXPECT_FALSE(c.Flag8);
    EXPECT_EQ(c.Field9, 2.5f);
    EXPECT_EQ(c.TimeZoneIndex, 4);
    EXPECT_EQ(c.ClockName, "Front Door");
    EXPECT_EQ(c.DeviceFamily, kl::model::DeviceFamily::R7);
    EXPECT_EQ(c.HostName, "door.local");
    EXPECT_EQ(c.SerialNumber, "SN9");
    EXPECT_EQ(c.RemotePort, "8090");
    EXPECT_EQ(c.UserName, "user");
    EXPECT_EQ(c.Password, "p@ss");
    EXPECT_TRUE(c.DirectionModeComplex);
    EXPECT_FALSE(c.ClockInKey);
    EXPECT_TRUE(c.ClockOutKey);
    EXPECT_TRUE(c.UnpaidBreakKey);
    EXPECT_FALSE(c.PaidBreakKey);
    EXPECT_TRUE(c.TransferKey);
    ASSERT_TRUE(save());
    EXPECT_EQ(clockLine(0),
              "7,42,F,D,15,10.1.2.3,555%23,2,0,0,4,Front Door,3,door.local,SN9,8090," +
                  opensslEncrypt("user") + "," + opensslEncrypt("p@ss") + ",1,0,1,1,0,1");
}

// Clearing Kept drops that clock on the next save, and the remaining lines are renumbered, so
// Clock2 now holds clock 4 and there is no Clock4.
TEST_F(ClockTable, RemovingAClockFromFiveLeavesFourLines) {
    writeClocks(fiveClocks());
    ASSERT_TRUE(load());
    ASSERT_EQ(app.ClockTable.size(), 5u);
    app.ClockTable[2].Kept = false;
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_TRUE(clockLine(2).startsWith("1,4,")) << clockLine(2).toStdString();
    EXPECT_EQ(clocksSection().count(QChar(0)), 4);
    EXPECT_FALSE(clocksSection().contains("Clock4="));
    ASSERT_TRUE(load());
    EXPECT_EQ(addresses(), QStringList({"1.1", "1.2", "1.4", "1.5"}));

    // A clock appended to the table is saved under the next free number, Clock4.
    app.ClockTable.push_back(app.ClockTable[0]);
    app.ClockTable.back().ClockNumber = "9";
    ASSERT_TRUE(save());
    EXPECT_TRUE(clockLine(4).startsWith("1,9,")) << clockLine(4).toStdString();
}

TEST_F(ClockTable, SavingNoClocksEmptiesTheSection) {
    writeClocks(fiveClocks());
    ASSERT_TRUE(load());
    app.ClockTable.clear();
    ASSERT_TRUE(save());
    // The section is left empty, but its header stays in the file.
    EXPECT_EQ(clocksSection(), "");
    EXPECT_TRUE(folder.readFile("KVDClock.ini").contains("[CLOCKS]"));
    ASSERT_TRUE(load());
    EXPECT_TRUE(app.ClockTable.empty());
}

// A repeated key Clock0 and the key Clock01 are both read, in file order, and the empty Clock1 is
// skipped. Three load and save rounds stay at these three clocks, saved once each.
TEST_F(ClockTable, DoubledAndOddKeysAreWrittenBackOnceEach) {
    writeClocks("Clock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n"
                "Clock0=1,2,E,N,3,10.0.0.2,NA,NA,1,0,0,B\r\n"
                "Clock01=1,3,E,N,3,10.0.0.3,NA,NA,1,0,0,C\r\n"
                "Clock1=\r\n");
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(load()) << lastFailure.toStdString();
        EXPECT_EQ(addresses(), QStringList({"1.1", "1.2", "1.3"}));
        ASSERT_TRUE(save()) << lastFailure.toStdString();
    }
    EXPECT_EQ(clocksSection().count(QChar(0)), 3);
    EXPECT_TRUE(clockLine(2).startsWith("1,3,"));
}

TEST_F(ClockTable, ShortLineIsKeptAsItIsAndNamedInTheLog) {
    app.settings.AuditLogEnabled = true;
    // A four-field line is not loaded. It survives two save rounds unchanged at its place as
    // Clock0, and the audit log names it with its field count.
    writeClocks("Clock0=1,1,E,N\r\n"
                "Clock1=1,2,E,N,3,10.0.0.2,NA,NA,1,0,0,B\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    EXPECT_EQ(addresses(), QStringList({"1.2"}));
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    ASSERT_TRUE(load());
    ASSERT_TRUE(save());
    EXPECT_EQ(clockLine(0), "1,1,E,N");
    EXPECT_TRUE(clockLine(1).startsWith("1,2,"));
    EXPECT_EQ(clocksSection().count(QChar(0)), 2);
    const QByteArray log = folder.readFile("Logs/General Logs/Audit_20261211.log");
    EXPECT_TRUE(log.contains("[CLOCKS] Clock0 cannot be read, so no run serves its clock: it is "
                             "cut short: it holds 4 fields"))
        << log.toStdString();
}

// A NUL anywhere in a line, its key or a number field among them, leaves its clock out, named,
// and a save keeps the line byte for byte while the clock beside it is saved.
TEST_F(ClockTable, LineHoldingANulIsNamedAndKeptWhole) {
    const struct {
        const char* name;
        QByteArray line;
        const char* wrong;
    } cases[] = {
        {"in the key", QByteArray("Cl") + '\0' + "ock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A",
         "Cl\uFFFDock0 cannot be read, so no run serves its clock: its key holds a stray byte "
         "0x00"},
        {"in the time-out", QByteArray("Clock0=1,1,E,N,3") + '\0' + ",10.0.0.1,NA,NA,1,0,0,A",
         "Clock0 cannot be read, so no run serves its clock: it holds a stray byte 0x00 in "
         "field 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeClocks(c.line + "\r\nClock1=1,2,E,N,3,10.0.0.2,NA,NA,1,0,0,B\r\n");
        ASSERT_TRUE(load()) << lastFailure.toStdString();
        EXPECT_EQ(addresses(), QStringList({"1.2"}));
        ASSERT_EQ(app.UnreadableClockLines.size(), 1);
        EXPECT_TRUE(app.UnreadableClockLines.front().contains(QString::fromUtf8(c.wrong)))
            << app.UnreadableClockLines.front().toStdString();
        ASSERT_TRUE(save()) << lastFailure.toStdString();
        // The saved file holds the damaged line byte for byte, right after the section header.
        EXPECT_TRUE(folder.readFile("KVDClock.ini").contains("[CLOCKS]\r\n" + c.line + "\r\n"));
        ASSERT_TRUE(load()) << lastFailure.toStdString();
        EXPECT_EQ(addresses(), QStringList({"1.2"}));
    }
}

// Clocks are read in file order, not key order. An empty value, a line with no equals sign, a
// three-field line and a blank line are all skipped without failing the load.
TEST_F(ClockTable, ReadsInFileOrderAndSkipsLinesThatAreNoClocks) {
    writeClocks("Clock1=2,2,E,N,3,10.0.0.2,NA,NA,1,0,0,Second\r\n"
                "Clock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,First\r\n"
                "Clock2=\r\n"
                "no equals sign\r\n"
                "Clock3=1,2,3\r\n"
                "\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    EXPECT_EQ(addresses(), QStringList({"2.2", "1.1"}));
}

TEST_F(ClockTable, MissingSectionGivesNoClocks) {
    folder.writeFile("KVDClock.ini", "[DETAILS]\r\nVersion=1.0.0\r\n");
    // The stale entries show that a load without the section clears the table instead of keeping
    // the old clocks.
    app.ClockTable.resize(3);
    ASSERT_TRUE(load());
    EXPECT_TRUE(app.ClockTable.empty());
}

TEST_F(ClockTable, ReadsEnabledLettersAndStateCodes) {
    // Only E, in any case, means enabled. The time-zone field also takes the state codes shown, in
    // any case. Clock3 shows that number fields are rounded or read in float form: 3.5 becomes 4,
    // -1 is true, 1e2 becomes 100 and 2.5 becomes 2.
    writeClocks("Clock0=1,1,e,N,3,ip,NA,NA,1,0,QLD,A\r\n"
                "Clock1=1,2,F,N,3,ip,NA,NA,1,0,qld,B\r\n"
                "Clock2=1,3,X,N,3,ip,NA,NA,1,0,hk,C\r\n"
                "Clock3=1,4,,N,3.5,ip,NA,NA,-1,1e2,2.5,D\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    ASSERT_EQ(app.ClockTable.size(), 4u);
    EXPECT_TRUE(app.ClockTable[0].Enabled);
    EXPECT_EQ(app.ClockTable[0].TimeZoneIndex, 3);
    EXPECT_FALSE(app.ClockTable[1].Enabled);
    EXPECT_EQ(app.ClockTable[1].TimeZoneIndex, 3);
    EXPECT_FALSE(app.ClockTable[2].Enabled);
    EXPECT_EQ(app.ClockTable[2].TimeZoneIndex, 9);
    EXPECT_FALSE(app.ClockTable[3].Enabled);
    EXPECT_EQ(app.ClockTable[3].TimeoutSeconds, 4);
    EXPECT_TRUE(app.ClockTable[3].Flag8);
    EXPECT_EQ(app.ClockTable[3].Field9, 100.0f);
    EXPECT_EQ(app.ClockTable[3].TimeZoneIndex, 2);
}

TEST_F(ClockTable, SeventeenFieldLineTakesTheDefaultCredentials) {
    // The line ends after the user name field and has no password field, so both credentials take
    // the defaults.
    writeClocks("Clock0=1,1,E,N,3,ip,NA,NA,1,0,0,A,3,h,S,80,E4EC8B5F83B78811DF861D9288B720E1\r\n");
    ASSERT_TRUE(load());
    ASSERT_EQ(app.ClockTable.size(), 1u);
    EXPECT_EQ(app.ClockTable[0].UserName, "admin");
    EXPECT_EQ(app.ClockTable[0].Password, "quintain");
    EXPECT_EQ(app.ClockTable[0].RemotePort, "80");
}

TEST_F(ClockTable, OldShortLinesReadWithDefaults) {
    // Eight to eleven fields: Flag8 defaults to true, Field9 to 0, and TimeZoneIndex to
    // LocalTimeZone from [DATA] until the line supplies its own.
    writeClocks("Clock0=1,1,E,S,5,ip,NA,3\r\n"
                "Clock1=1,2,E,S,5,ip,NA,3,0\r\n"
                "Clock2=1,3,E,S,5,ip,NA,3,0,7\r\n"
                "Clock3=1,4,E,S,5,ip,NA,3,0,7,6\r\n",
                "LocalTimeZone=4\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    ASSERT_EQ(app.ClockTable.size(), 4u);
    EXPECT_TRUE(app.ClockTable[0].Flag8);
    EXPECT_EQ(app.ClockTable[0].Field9, 0.0f);
    EXPECT_EQ(app.ClockTable[0].TimeZoneIndex, 4);
    EXPECT_EQ(app.ClockTable[0].CommPort, "3");
    EXPECT_FALSE(app.ClockTable[1].Flag8);
    EXPECT_EQ(app.ClockTable[1].TimeZoneIndex, 4);
    EXPECT_EQ(app.ClockTable[2].Field9, 7.0f);
    EXPECT_EQ(app.ClockTable[2].TimeZoneIndex, 4);
    EXPECT_EQ(app.ClockTable[3].TimeZoneIndex, 6);
    EXPECT_EQ(app.ClockTable[0].UserName, "admin");
}

TEST_F(ClockTable, BadClockLineKeepsTheOldTableAndBlocksSaving) {
    writeClocks(fiveClocks());
    ASSERT_TRUE(load());
    const QByteArray bad = "Clock0=1,1,E,N,3,ip,NA,NA,1,0,0,A\r\n"
                           "Clock1=1,2,E,N,three,ip,NA,NA,1,0,0,B\r\n";
    writeClocks(bad);
    const QByteArray badFile = folder.readFile("KVDClock.ini");
    EXPECT_FALSE(load());
    EXPECT_TRUE(lastFailure.contains("Clock1")) << lastFailure.toStdString();
    EXPECT_TRUE(lastFailure.contains("three")) << lastFailure.toStdString();
    EXPECT_EQ(app.ClockTable.size(), 5u);
    // The failed load leaves the table at five clocks, yet saving is refused, so the file on disk
    // stays byte for byte as it was.
    EXPECT_FALSE(save());
    EXPECT_EQ(folder.readFile("KVDClock.ini"), badFile);
}

TEST_F(ClockTable, EveryBadFieldFailsTheLoad) {
    // Each line fails on one field: 70000 is out of range, yes is not a flag, x is not a number,
    // PERTH is not a known code, fam is not a family, and maybe is not a boolean.
    const char* lines[] = {
        "1,1,E,N,70000,ip,NA,NA,1,0,0,A", "1,1,E,N,3,ip,NA,NA,yes,0,0,A",
        "1,1,E,N,3,ip,NA,NA,1,x,0,A",     "1,1,E,N,3,ip,NA,NA,1,0,PERTH,A",
        "1,1,E,N,3,ip,NA,NA,1,0,0,A,fam", "1,1,E,N,3,ip,NA,NA,1,0,0,A,0,h,s,p,u,w,maybe"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        writeClocks(QByteArray("Clock0=") + line + "\r\n");
        EXPECT_FALSE(load());
    }
}

// Every message about a damaged line counts its fields as a person does, from 1, as the count
// of a line cut short does: the name, the twelfth field of a twelve-field line, is field 12.
TEST_F(ClockTable, EveryMessageCountsALinesFieldsFromOne) {
    const struct {
        QByteArray line;
        const char* said;
    } strays[] = {
        {QByteArray("1") + '\x01' + ",1,E,N,3,ip,NA,NA,1,0,0,A", "stray byte 0x01 in field 1"},
        {QByteArray("1,1,E,N,3,ip,NA,NA,1,0,0,A") + '\0', "stray byte 0x00 in field 12"},
    };
    for (const auto& c : strays) {
        SCOPED_TRACE(c.said);
        writeClocks("Clock0=" + c.line + "\r\n");
        ASSERT_TRUE(load()) << lastFailure.toStdString();
        ASSERT_EQ(app.UnreadableClockLines.size(), 1);
        EXPECT_TRUE(app.UnreadableClockLines.front().endsWith(
            QString("its clock: it holds a ") + c.said + "; the line is kept as it is"))
            << app.UnreadableClockLines.front().toStdString();
    }
    const struct {
        const char* line;
        const char* said;
    } unconverted[] = {
        {"1,1,E,N,three,ip,NA,NA,1,0,0,A",
         "field 5 (reply time-out) \"three\" is not a whole number from -32768 to 32767"},
        {"1,1,E,N,3,ip,NA,NA,1,0,0,A,fam",
         "field 13 (device family) \"fam\" is not a whole number from -32768 to 32767"},
    };
    for (const auto& c : unconverted) {
        SCOPED_TRACE(c.said);
        writeClocks(QByteArray("Clock0=") + c.line + "\r\n");
        EXPECT_FALSE(load());
        EXPECT_TRUE(lastFailure.endsWith(QString("Clock0: ") + c.said))
            << lastFailure.toStdString();
    }
}

TEST_F(ClockTable, UndecryptableCredentialsAreKeptAndAudited) {
    // With the audit log enabled, credentials that do not decrypt are logged by key only, never by
    // value.
    app.settings.AuditLogEnabled = true;
    writeClocks("Clock0=1,1,E,N,3,ip,NA,NA,1,0,0,A,0,h,s,p,plain-user,ZZ\r\n"
                "Clock1=1,2,E,N,3,ip,NA,NA,1,0,0,B,0,h,s,p,plain-user," +
                opensslEncrypt("secret").toLatin1() + "\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    ASSERT_EQ(app.ClockTable.size(), 2u);
    // The load decrypts nothing: a credential is opened where it is sent or shown.
    EXPECT_EQ(app.ClockTable[1].Password, "");
    for (kl::model::ClockRecord& clock : app.ClockTable)
        kl::settings::openWebCredentials(app, clock);
    EXPECT_EQ(app.ClockTable[0].UserName, "");
    EXPECT_EQ(app.ClockTable[0].Password, "");
    EXPECT_EQ(app.ClockTable[1].Password, "secret");
    // A changed user name is encrypted anew on save. The credentials of Clock0 that do not decrypt
    // are written back as they were read.
    app.ClockTable[1].UserName = "typed anew";
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_TRUE(clockLine(0).contains(",plain-user,ZZ,")) << clockLine(0).toStdString();
    EXPECT_TRUE(clockLine(1).contains("," + opensslEncrypt("typed anew") + "," +
                                      opensslEncrypt("secret") + ","))
        << clockLine(1).toStdString();
    const QByteArray log = folder.readFile("Logs/General Logs/Audit_20261211.log");
    EXPECT_TRUE(log.contains("[CLOCKS] Clock0: the web user name does not decrypt"));
    EXPECT_TRUE(log.contains("[CLOCKS] Clock0: the web password does not decrypt"));
    EXPECT_FALSE(log.contains("plain-user")) << log.toStdString();
    EXPECT_FALSE(log.contains("ZZ")) << log.toStdString();
}

TEST_F(ClockTable, PhoneNumbersRoundTrip) {
    // On the line a comma is written as #, and a literal # or % is escaped, so every value comes
    // back exactly and holds no comma.
    for (const QString& phone : {QString("9,0395551234"), QString("12#34"), QString("*31#,,5"),
                                 QString("50%,#"), QString("NA"), QString()}) {
        SCOPED_TRACE(phone.toStdString());
        EXPECT_FALSE(phoneNumberToLine(phone).contains(','));
        EXPECT_EQ(phoneNumberFromLine(phoneNumberToLine(phone)), phone);
    }
    EXPECT_EQ(phoneNumberToLine("9,123"), "9#123");
    EXPECT_EQ(phoneNumberFromLine("9#123"), "9,123");
}

TEST_F(ClockTable, PhoneNumberSurvivesASaveAndLoad) {
    writeClocks("Clock0=1,1,E,M,3,ip,0#3#555,NA,1,0,0,Modem\r\n");
    ASSERT_TRUE(load());
    // Each # in the line becomes a comma in the number.
    EXPECT_EQ(app.ClockTable[0].PhoneNumber, "0,3,555");
    app.ClockTable[0].PhoneNumber = "*70#,9,555";
    ASSERT_TRUE(save());
    ASSERT_TRUE(load());
    ASSERT_EQ(app.ClockTable.size(), 1u);
    EXPECT_EQ(app.ClockTable[0].PhoneNumber, "*70#,9,555");
    EXPECT_EQ(app.ClockTable[0].ClockName, "Modem");
}

TEST_F(ClockTable, CommaInATextFieldIsLeftOutSoTheLineKeepsItsFields) {
    writeClocks("Clock0=" + FirstRunLine + "\r\n");
    ASSERT_TRUE(load());
    // The comma is dropped on save, so the line keeps its field count and the name after it still
    // lands in its own field.
    app.ClockTable[0].ClockName = "Gate, north";
    app.ClockTable[0].DeviceFamily = kl::model::DeviceFamily::FaceTerminal;
    ASSERT_TRUE(save());
    ASSERT_TRUE(load());
    EXPECT_EQ(app.ClockTable[0].ClockName, "Gate north");
    EXPECT_EQ(app.ClockTable[0].DeviceFamily, kl::model::DeviceFamily::FaceTerminal);
}

// A family number this program does not know (a newer installation's) is served as a legacy
// clock but kept as it was read, so a save does not turn the clock into another family.
TEST_F(ClockTable, UnknownDeviceFamilyIsWrittenBackAsRead) {
    writeClocks("Clock0=" + FirstRunLine + ",9,door.local\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    ASSERT_EQ(app.ClockTable.size(), 1u);
    EXPECT_EQ(static_cast<qint16>(app.ClockTable[0].DeviceFamily), 9);
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    // The unknown family 9 is written back unchanged, between the name and the host name.
    EXPECT_TRUE(clockLine(0).contains(",NA,9,door.local,")) << clockLine(0).toStdString();
}

TEST_F(ClockTable, EventsDuringTheLoadSeeAnEmptyTable) {
    writeClocks(fiveClocks());
    ASSERT_TRUE(load());
    std::optional<size_t> seen;
    // A zero-delay timer only fires when events are processed. It firing during the load shows the
    // load processes events, and it saw the table already emptied before the new clocks were
    // filled in.
    QTimer::singleShot(0, [&] { seen = app.ClockTable.size(); });
    ASSERT_TRUE(load());
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, 0u);
    EXPECT_EQ(app.ClockTable.size(), 5u);
}

} // namespace
