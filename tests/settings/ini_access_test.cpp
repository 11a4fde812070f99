/*
 * Tests the INI reading and writing routines against KVDClock.ini and Tempovant.ini in a temporary
 * program folder. A pinned clock and scripted dialogs make the audit log lines and error boxes
 * predictable. Each test writes the file's bytes, calls one routine, and then checks the text
 * returned, the file's bytes afterwards, the day's audit log, or the dialogs that were asked.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>

#include "settings/ini_access.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

using namespace kl::settings;

namespace {

class IniAccess : public ::testing::Test {
protected:
    // The write routines only log to the audit file when this is on, and the tests read that file
    // through auditLog().
    void SetUp() override { app.settings.AuditLogEnabled = true; }
    // The log's file name carries the day the clock below is pinned to, so both must change
    // together.
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }

    kl::test::TempProgramFolder folder;
    // Audit lines take this time, which is why the expected lines start "09:30:00 AM: ".
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0))};
    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
};

TEST_F(IniAccess, DetailReadsLongValuesWhole) {
    const QByteArray long300(300, 'v');
    folder.writeFile("KVDClock.ini", "[DATA]\r\nQAPath=" + long300 + "\r\n");
    EXPECT_EQ(strGetIniFileDetail(app, "DATA", "QAPath"), QString(300, 'v'));
    EXPECT_EQ(strReadIniFileItem(app, "DATA", "QAPath", 512), QString(300, 'v'));
    // The size is a buffer that includes a terminator, so it yields at most size minus one
    // characters: 512 returns all 300, but 100 returns 99.
    EXPECT_EQ(strReadIniFileItem(app, "DATA", "QAPath", 100), QString(99, 'v'));
}

TEST_F(IniAccess, SizeZeroOrNegativeUsesA512Buffer) {
    folder.writeFile("KVDClock.ini", "[DATA]\r\nQAPath=" + QByteArray(600, 'v') + "\r\n");
    // Both a zero and a negative size fall back to 512, so the 600-character value comes back as
    // 511.
    EXPECT_EQ(strReadIniFileItem(app, "DATA", "QAPath", 0), QString(511, 'v'));
    EXPECT_EQ(strReadIniFileItem(app, "DATA", "QAPath", -5), QString(511, 'v'));
}

TEST_F(IniAccess, MissingAndEmptyKeysReadAsEmptyText) {
    folder.writeFile("KVDClock.ini", "[DATA]\r\nEmpty=\r\n");
    for (const char* key : {"Empty", "Missing"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(strGetIniFileDetail(app, "DATA", key), "");
        EXPECT_EQ(strReadIniFileItem(app, "DATA", key, 0), "");
        // All three readers give empty text whether the key is empty or absent, and so does an
        // absent section below.
        EXPECT_EQ(strIniFileRead(app, "DATA", key, 0, kvdClockIniPath()), "");
    }
    EXPECT_EQ(strGetIniFileDetail(app, "NOSECTION", "Empty"), "");
}

TEST_F(IniAccess, SectionComesBackAsNulSeparatedLines) {
    folder.writeFile("KVDClock.ini", "[A]\r\na=1\r\nb = 2\r\n[B]\r\n");
    // Each key=value line is followed by a NUL, and the spaces around '=' are dropped ("b = 2"
    // becomes "b=2"); both an empty section and an absent one give "".
    EXPECT_EQ(strGetIniFileSection(app, "A"), QString("a=1") + QChar(0) + "b=2" + QChar(0));
    EXPECT_EQ(strGetIniFileSection(app, "B"), "");
    EXPECT_EQ(strGetIniFileSection(app, "C"), "");
}

TEST_F(IniAccess, KeysThatDifferOnlyInCaseAreOneKey) {
    // A successful write returns 1.
    EXPECT_EQ(lngWriteIniString(app, "DATA", "GPRS_PassWord", "?I?D?D?[?A", kvdClockIniPath()), 1);
    EXPECT_EQ(strGetIniFileDetail(app, "DATA", "GPRS_Password"), "?I?D?D?[?A");
    EXPECT_EQ(lngWriteIniString(app, "data", "gprs_password", "x", kvdClockIniPath()), 1);
    // The lower-case write replaces the value but keeps the section and key spelling already in
    // the file.
    EXPECT_EQ(folder.readFile("KVDClock.ini"), "[DATA]\r\nGPRS_PassWord=x\r\n");
}

TEST_F(IniAccess, WriteItemKeepsForeignLinesAndAudits) {
    const QByteArray before = "; site notes\r\n[COMMS]\r\nComPort=1\r\n[DATA]\r\nQAPath=old\r\n";
    folder.writeFile("KVDClock.ini", before);
    // Only the QAPath line changes; the comment line and the [COMMS] section survive byte for
    // byte.
    subWriteIniFileItem(app, "DATA", "QAPath", "/q", kvdClockIniPath());
    EXPECT_EQ(folder.readFile("KVDClock.ini"),
              "; site notes\r\n[COMMS]\r\nComPort=1\r\n[DATA]\r\nQAPath=/q\r\n");
    const QString exitLine =
        "exit subWriteIniFileItem(DATA, QAPath, /q); gstrIniFileName: " + kvdClockIniPath() + ")";
    EXPECT_EQ(QString::fromLatin1(auditLog()),
              "09:30:00 AM: lngValue: 1\r\n09:30:00 AM: " + exitLine + "\r\n");
}

TEST_F(IniAccess, FailedWriteIsReportedNotPassedOver) {
    app.settings.LogGeneralErrors = true;
    folder.writeFile("KVDClock.ini", "[DATA]\r\nQAPath=old\r\n");
    // Making the file read-only forces the write to fail.
    ASSERT_EQ(::chmod(QFile::encodeName(kvdClockIniPath()).constData(), 0444), 0);
    subWriteIniFileItem(app, "DATA", "QAPath", "/q", kvdClockIniPath());
    EXPECT_EQ(folder.readFile("KVDClock.ini"), "[DATA]\r\nQAPath=old\r\n");
    const QString log = QString::fromLatin1(auditLog());
    EXPECT_TRUE(log.contains("lngValue: 0")) << log.toStdString();
    // The failure is logged with error number 75, the module and routine name, and the arguments.
    EXPECT_TRUE(log.contains("Error 75 in basThisApp:subWriteIniFileItem(DATA, QAPath, /q)"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("read-only")) << log.toStdString();
}

TEST_F(IniAccess, UnreadableFileShowsTheOldErrorBox) {
    // A folder at the file's path makes every read fail.
    ASSERT_TRUE(QDir(folder.path()).mkdir("KVDClock.ini"));
    EXPECT_EQ(strGetIniFileDetail(app, "DATA", "QAPath"), "");
    EXPECT_EQ(strGetIniFileSection(app, "CLOCKS"), "");
    // Each failed reader asks one error box, titled with its own name, whose text starts with the
    // error number.
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].title, "ERROR - strGetIniFileDetail");
    EXPECT_TRUE(dialogs.asked()[0].text.startsWith("75 - "));
    EXPECT_EQ(dialogs.asked()[1].title, "ERROR - strGetIniFileSection");
}

TEST_F(IniAccess, TempovantIniIsReadOnlyAndMayBeMissing) {
    EXPECT_EQ(strGetTempovantIniFileDetail(app, "Database", "DBFileName"), "");
    folder.writeFile("Tempovant.ini", "[Database]\r\nDBFileName=D:\\Data\\Shop.mdb\r\n");
    // Both the section and the key match regardless of case.
    EXPECT_EQ(strGetTempovantIniFileDetail(app, "database", "dbfilename"), "D:\\Data\\Shop.mdb");
    EXPECT_TRUE(dialogs.asked().empty());
}

} // namespace
