/*
 * Tests the audit log writer through an AppContext, using a pinned clock and a temporary program
 * folder, by reading the written bytes back from the day's file under Logs/General Logs. They
 * cover the audit switch, file and folder modes, the refusal of planted links and foreign files,
 * the masking of secrets, rollover by day and by size, failures passed to a handler, and how
 * progress lines reach both the log file and the in-memory message log. textForLog is checked on
 * its own for cutting text and showing control characters.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "state/app_context.h"
#include "support/own_tmpfs.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

using kl::base::AuditPrefix;
using kl::base::GeneralLogsFolder;

namespace {

// The day's file for the fixture clock's pinned date; once the clock passes midnight, writes go to
// a file with a different name.
const QString AuditToday = QStringLiteral("Logs/General Logs/Audit_20261211.log");

// Members are built in declaration order, so the program folder and the pinned clock exist before
// the AppContext is constructed; every test starts with the audit log on unless it turns it off.
class LogWriterTest : public ::testing::Test {
protected:
    LogWriterTest() { app.settings.AuditLogEnabled = true; }

    void write(const QString& text) { app.log.subWriteLog(GeneralLogsFolder, AuditPrefix, text); }
    QStringList generalLogs() const {
        // Lists files only, sorted by name, so expected lists compare in a fixed order.
        return QDir(folder.filePath("Logs/General Logs")).entryList(QDir::Files, QDir::Name);
    }

    kl::test::TempProgramFolder folder;
    // Every line starts "09:07:03 AM: " until a test advances the clock.
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 7, 3))};
    kl::state::AppContext app;
};

// Neither a direct write nor a progress line may create the Logs folder while the audit log is
// off.
TEST_F(LogWriterTest, WritesNothingAndCreatesNoFolderWhenAuditLogIsOff) {
    app.settings.AuditLogEnabled = false;
    write("hello");
    kl::state::subShowProgressInfo(app, "progress", false);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("Logs")));
}

TEST_F(LogWriterTest, AppendsTimeStampedLatin1LinesToTheDaysFile) {
    write("first");
    // Four hours after 09:07:03 gives "01:07:03 PM": the stamp uses a 12-hour clock, and every
    // line ends in CR LF.
    clock.advance(std::chrono::hours(4));
    // The non-ASCII character comes back as the same single byte, so the file holds Latin-1 rather
    // than UTF-8.
    write(QString::fromLatin1("caf\xe9"));
    EXPECT_EQ(folder.readFile(AuditToday), "09:07:03 AM: first\r\n01:07:03 PM: caf\xe9\r\n");
}

TEST_F(LogWriterTest, ANewLogIsPrivateWhateverTheUmask) {
    // Under umask 002 a file created with default modes would be group-writable, so 0600 and 0700
    // show that the writer sets the modes itself; the umask is restored before any ASSERT can
    // return early.
    const mode_t previous = ::umask(002);
    write("line");
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath(AuditToday)).constData(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath("Logs/General Logs")).constData(), &info),
              0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// Someone who can write in the log folder puts a link, a second name or a file of their own
// where the day's log goes: the log writes nothing into it and changes no file's mode.
TEST_F(LogWriterTest, ALinkOrAnotherUsersFileAtTheLogsPlaceIsRefused) {
    // Each plant puts something at the log's path and returns 0 on success, as the POSIX calls do.
    const struct {
        const char* name;
        int (*plant)(const char* target, const char* log);
    } cases[] = {
        {"symbolic link",
         [](const char* target, const char* log) {
             return ::symlink(target, log);
         }},
        {"hard link",
         [](const char* target, const char* log) {
             return ::link(target, log);
         }},
        {"another user's file",
         [](const char*, const char* log) {
             QFile file(QFile::decodeName(log));
             file.open(QIODevice::WriteOnly);
             file.close();
             // chown needs the test to have rights to give the file away; afterwards the file
             // belongs to a user other than the writer.
             return ::chown(log, 65534, 65534);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case planted, so each case starts with nothing at the log's
        // path.
        QFile::remove(folder.filePath(AuditToday));
        folder.writeFile("Payroll.txt", "the user's own\r\n");
        const QByteArray target = QFile::encodeName(folder.filePath("Payroll.txt"));
        // Mode 0640 is checked again after the write, so a chmod applied through a link would show
        // up.
        ASSERT_EQ(::chmod(target.constData(), 0640), 0);
        QDir().mkpath(folder.filePath("Logs/General Logs"));
        ASSERT_EQ(c.plant(target.constData(), QFile::encodeName(folder.filePath(AuditToday))), 0);
        QStringList failures;
        // The handler captures the loop-local list by reference, so it is cleared at the end of
        // each pass before that list goes away.
        app.log.setFailureHandler([&](const QString& text) { failures << text; });

        write("a clock's reply");

        EXPECT_EQ(folder.readFile("Payroll.txt"), "the user's own\r\n");
        struct stat info {};
        ASSERT_EQ(::stat(target.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        // Exactly one failure per case must mention the refusal; all collected texts are printed
        // if not.
        EXPECT_EQ(failures.filter("Refused").size(), 1) << failures.join('\n').toStdString();
        app.log.setFailureHandler({});
    }
}

TEST_F(LogWriterTest, MasksEveryKeyAndPasswordValue) {
    // A masked value ends at the next ~ or at the end of the line, so "GPRS_PassWord=pw
    // ODBC_USER_PASSWORD=x" keeps nothing after the first name.
    write("\x02ConfigKey=1234~BioKey=99~Other=1\x03");
    write("ApiKey=abc-123");
    write("DSN=site;UID=sa;PWD=hunter2");
    write("GPRS_PassWord=pw ODBC_USER_PASSWORD=x");
    write("Name=kept");
    EXPECT_EQ(folder.readFile(AuditToday),
              "09:07:03 AM: \x02ConfigKey=****~BioKey=****~Other=1\x03\r\n"
              "09:07:03 AM: ApiKey=****\r\n"
              "09:07:03 AM: DSN=site;UID=sa;PWD=****\r\n"
              "09:07:03 AM: GPRS_PassWord=****\r\n"
              "09:07:03 AM: Name=kept\r\n");
}

TEST(TextForLog, OutsideTextIsCutAndItsControlCharactersShown) {
    // CR, LF, TAB, DEL and 0x85 appear as two-digit hex in brackets, while the printable non-ASCII
    // character is kept.
    EXPECT_EQ(kl::base::textForLog("a\r\nb\tc\x7f" + QString(QChar(0x85)) + "\u00e9"),
              "a[0D][0A]b[09]c[7F][85]\u00e9");
    // Twelve characters against a limit of 10 keep the first 10 and name the full length; exactly
    // 10 are left as they are.
    EXPECT_EQ(kl::base::textForLog(QString(12, 'x'), 10),
              QString(10, 'x') + " ... (12 characters)");
    EXPECT_EQ(kl::base::textForLog(QString(10, 'x'), 10), QString(10, 'x'));
}

// A peer's reply is shown as its decoded text would be, whatever the reply's length and
// wherever a character or a broken sequence falls against the pieces it is decoded in.
TEST(TextForLog, AReplyIsShownAsItsWholeTextWouldBe) {
    // At one byte short of 64 KiB, the multi-byte sequence after it straddles the 64 KiB mark.
    const QByteArray pieceLong(64 * 1024 - 1, 'x');
    // The last reply holds stray continuation bytes, a lead byte without its continuation, and a
    // sequence cut off at the end.
    const QByteArray replies[] = {
        "",
        "{\"a\":\"\xc3\xa9\r\n\"}",
        QByteArray(3000, 'y'),
        pieceLong + "\xe2\x82\xac" + pieceLong + "\xf0\x9f\x98\x80tail",
        pieceLong + "\x80\x80\x80\x80\x80\xc3" + pieceLong + "\xe2\x82",
    };
    for (const QByteArray& reply : replies) {
        for (const qsizetype shown : {qsizetype(10), qsizetype(2000), qsizetype(200'000)}) {
            SCOPED_TRACE(reply.size());
            SCOPED_TRACE(shown);
            // The byte overload must match decoding the whole reply with fromUtf8, including how
            // invalid bytes are replaced, under limits below, between and above the reply lengths.
            EXPECT_EQ(kl::base::textForLog("lead: ", reply, shown),
                      kl::base::textForLog("lead: " + QString::fromUtf8(reply), shown));
        }
    }
}

TEST_F(LogWriterTest, ANewDayStartsANewFile) {
    write("before midnight");
    // Fifteen hours after 09:07:03 is 00:07:03 on 12 December, which gives a new file name.
    clock.advance(std::chrono::hours(15));
    write("after midnight");
    EXPECT_EQ(generalLogs(), QStringList({"Audit_20261211.log", "Audit_20261212.log"}));
}

TEST_F(LogWriterTest, RollsOverOnlyPastOneMillionBytes) {
    // A file of exactly 1,000,000 bytes still takes one more line; only the write after it goes
    // over the limit and is moved to _0, leaving a fresh day file with only the newest line.
    folder.writeFile(AuditToday, QByteArray(1'000'000, 'x'));
    write("still the same file");
    EXPECT_EQ(generalLogs(), QStringList({"Audit_20261211.log"}));

    write("now rolled over");
    EXPECT_EQ(generalLogs(), QStringList({"Audit_20261211.log", "Audit_20261211_0.log"}));
    EXPECT_EQ(folder.readFile(AuditToday), "09:07:03 AM: now rolled over\r\n");
}

TEST_F(LogWriterTest, RolloverNumberCountsTheDaysFilesOfEveryPrefix) {
    folder.writeFile("Logs/General Logs/Import_Audit_20261211.log", "import\r\n");
    // Two of the day's files exist (this one and the Import_ one), so the number is 1; with only
    // the day's file, as in the test above, it is 0.
    folder.writeFile(AuditToday, QByteArray(1'000'001, 'x'));
    write("line");
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("Logs/General Logs/Audit_20261211_1.log")));
}

TEST_F(LogWriterTest, RolloverTakesTheNextFreeNumberWhenTheCountedOneExists) {
    // Two of the day's files were removed, so counting gives 1 again while _1 still exists.
    folder.writeFile("Logs/General Logs/Audit_20261211_1.log", "kept\r\n");
    // The count again gives 1, but _1 is taken, so the full file becomes _2 and the existing _1 is
    // left untouched.
    folder.writeFile(AuditToday, QByteArray(1'000'001, 'x'));
    write("line");
    EXPECT_EQ(folder.readFile("Logs/General Logs/Audit_20261211_1.log"), "kept\r\n");
    EXPECT_EQ(folder.readFile("Logs/General Logs/Audit_20261211_2.log").size(), 1'000'001);
    EXPECT_EQ(folder.readFile(AuditToday), "09:07:03 AM: line\r\n");
}

TEST_F(LogWriterTest, RolloverRemovesOldFilesOfTheFamilyWhenTheFolderIsTooLarge) {
    app.settings.MaintenanceOnExit = true;
    // A MaxLogSize of 0 makes any folder too large. Audit_20261001 is more than 30 days old and is
    // removed, Audit_20261201 is 10 days old and stays, and the old Import_ file stays because its
    // prefix is another family.
    app.settings.MaxLogSize = 0;
    app.settings.CleanupOlderThanDays = 30;
    folder.writeFile("Logs/General Logs/Audit_20261001.log", "old\r\n");
    folder.writeFile("Logs/General Logs/Audit_20261201.log", "recent\r\n");
    folder.writeFile("Logs/General Logs/Import_Audit_20261001.log", "other family\r\n");
    folder.writeFile(AuditToday, QByteArray(1'000'001, 'x'));
    write("line");
    EXPECT_EQ(generalLogs(), QStringList({"Audit_20261201.log", "Audit_20261211.log",
                                          "Audit_20261211_0.log", "Import_Audit_20261001.log"}));
}

TEST_F(LogWriterTest, ADayFileRemovedWhileOpenIsStartedAgain) {
    write("first");
    // The writer keeps no handle between lines, so the next write creates the file again with only
    // the new line.
    ASSERT_TRUE(QFile::remove(folder.filePath(AuditToday)));
    write("second");
    EXPECT_EQ(folder.readFile(AuditToday), "09:07:03 AM: second\r\n");
}

TEST_F(LogWriterTest, AFileAnotherProcessRolledOverIsNotMovedAgain) {
    write("first");
    // The other process filled the shared file, moved it aside and started the next one.
    QFile full(folder.filePath(AuditToday));
    ASSERT_TRUE(full.open(QIODevice::Append));
    full.write(QByteArray(1'000'001, 'x'));
    full.close();
    ASSERT_TRUE(full.rename(folder.filePath("Logs/General Logs/Audit_20261211_0.log")));
    // The size that decides rollover is that of the file now at the day's path (8 bytes here), so
    // no _1 appears.
    folder.writeFile(AuditToday, "theirs\r\n");
    write("ours");
    EXPECT_EQ(generalLogs(), QStringList({"Audit_20261211.log", "Audit_20261211_0.log"}));
    EXPECT_EQ(folder.readFile(AuditToday), "theirs\r\n09:07:03 AM: ours\r\n");
}

TEST_F(LogWriterTest, AnUnwritableLogFolderNeitherCrashesNorStopsTheCaller) {
    app.settings.LogGeneralErrors = true;
    // A regular file named Logs makes the folder impossible to create; the write fails quietly and
    // the progress line still reaches the message log.
    folder.writeFile("Logs", "a file where the folder should be");
    write("lost");
    kl::state::subShowProgressInfo(app, "still shown", false);
    EXPECT_TRUE(app.messageLog.text().endsWith("still shown\r\n"));
}

// A Logs folder on a disk that fills up: the line the disk takes part of, and every line after
// it, is said with the system's reason, never as "Unknown error".
TEST_F(LogWriterTest, AFullLogsFolderIsSaidWithTheSystemsReason) {
    // An 8 KiB tmpfs over Logs fills quickly: each line is 13 stamp bytes, 100 x's and CR LF (115
    // bytes), and 200 tries would need about 23 KB.
    kl::test::inOwnTmpfs(folder.filePath("Logs"), "8k,mode=0700", [&] {
        QStringList failures;
        app.log.setFailureHandler([&](const QString& text) { failures << text; });
        const QString line(100, QLatin1Char('x'));
        for (int written = 0; written < 200 && failures.size() < 3; ++written)
            write(line);
        ASSERT_EQ(failures.size(), 3);
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        for (const QString& failure : failures)
            EXPECT_EQ(failure.toStdString(),
                      ("Cannot write the log file " + folder.filePath(AuditToday) + ": " + reason)
                          .toStdString());
    });
}

TEST_F(LogWriterTest, ClockResponseIsMarkedInTheLogButNotInTheMessageLog) {
    // A true flag adds "****CLOCK RESPONSE****" to the log line, and a false one leaves a space
    // after "AM: ". The message log uses a 24-hour stamp and puts the newest line first.
    kl::state::subShowProgressInfo(app, "ACK 0001.0001", true);
    kl::state::subShowProgressInfo(app, "Sending", false);
    EXPECT_EQ(folder.readFile(AuditToday),
              "09:07:03 AM: ****CLOCK RESPONSE**** ACK 0001.0001\r\n09:07:03 AM:  Sending\r\n");
    EXPECT_EQ(app.messageLog.text(), "09:07:03 Sending\r\n09:07:03 ACK 0001.0001\r\n");
}

// A deferred line keeps its place: it is shown before the next line, or when asked for; with
// the audit log on it goes to the log at once, among the lines written around it.
TEST_F(LogWriterTest, ADeferredProgressLineKeepsItsPlace) {
    app.settings.AuditLogEnabled = false;
    kl::state::deferProgressInfo(app, "Received Block 1");
    EXPECT_TRUE(app.messageLog.text().isEmpty());
    kl::state::deferProgressInfo(app, "Received Block 2");
    // The deferred lines come out before "Timed Out", in order, which leaves Block 1 lowest in the
    // newest-first message log.
    kl::state::subShowProgressInfo(app, "Timed Out", false);
    EXPECT_EQ(app.messageLog.text(), "09:07:03 Timed Out\r\n09:07:03 Received Block 2\r\n"
                                     "09:07:03 Received Block 1\r\n");
    kl::state::deferProgressInfo(app, "Received ACK");
    kl::state::showDueProgressInfo(app);
    // The second call finds nothing due, so "Received ACK" appears only once.
    kl::state::showDueProgressInfo(app);
    EXPECT_TRUE(app.messageLog.text().startsWith("09:07:03 Received ACK\r\n09:07:03 Timed Out"));

    app.settings.AuditLogEnabled = true;
    kl::state::deferProgressInfo(app, "Received Block 3");
    write("IP sent HOST -> CLOCK");
    EXPECT_EQ(folder.readFile(AuditToday),
              "09:07:03 AM:  Received Block 3\r\n09:07:03 AM: IP sent HOST -> CLOCK\r\n");
}

TEST_F(LogWriterTest, MessageLogKeepsItsNewestFiveThousandCharacters) {
    const QString old(4990, QLatin1Char('o'));
    app.messageLog.prepend(old.left(4988));
    // The 4988 old characters plus the 32-character new entry ("09:07:03 ", 21 n's and CR LF) make
    // 5020, so the 20 oldest characters at the end are dropped.
    kl::state::subShowProgressInfo(app, QString(21, QLatin1Char('n')), false);
    const QString& text = app.messageLog.text();
    EXPECT_EQ(text.size(), 5000);
    EXPECT_TRUE(text.startsWith("09:07:03 " + QString(21, QLatin1Char('n')) + "\r\n"));
}

} // namespace
