/*
 * Tests the log-folder helpers against a temporary program folder. The status text counts the
 * files directly inside a folder and sums their sizes. Clearing deletes those files but stops at
 * one in use. The step helper moves a log box value up or down. Validation checks both log boxes
 * and copies what passes into the settings record. Each test builds its own folder, and
 * logFolderPath resolves names under its Logs directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "model/ext_db_settings.h"
#include "model/settings_record.h"
#include "settings_tools/log_folders.h"
#include "support/held_file.h"
#include "support/temp_program_folder.h"

namespace kl::settings_tools {
namespace {

using test::TempProgramFolder;

TEST(LogFolderStatus, CountsTheFilesDirectlyInside) {
    TempProgramFolder folder;
    const QString general = logFolderPath("General Logs");
    EXPECT_EQ(logFolderStatus(general), "Status: EMPTY");
    // The folder exists after these calls even though nothing has been written into it yet.
    EXPECT_TRUE(QDir(general).exists());
    folder.writeFile("Logs/General Logs/Audit_20240101.log", QByteArray(411'522, 'a'));
    folder.writeFile("Logs/General Logs/Audit_20240102.log", QByteArray(411'522, 'b'));
    folder.writeFile("Logs/General Logs/notes.txt", QByteArray(411'523, 'c'));
    // This 5 MB file sits in a subfolder, so it is left out of both the count and the total.
    folder.writeFile("Logs/General Logs/old/Audit_20230101.log", QByteArray(5'000'000, 'd'));
    // The sizes add to 411,522 + 411,522 + 411,523 = 1,234,567 bytes. Divided by 1,000 that rounds
    // to 1,235 KB, and the MB figure keeps one decimal place.
    EXPECT_EQ(logFolderStatus(general),
              "Status: Number of Log Files: 3 Total Size: 1,235 KB (1.2 MB)");
}

TEST(LogFolderStatus, EmptyFilesAreEmptyAndLargeFoldersDoNotOverflow) {
    TempProgramFolder folder;
    folder.writeFile("Logs/External DataBase Logs/a.log", {});
    const QString database = logFolderPath("External DataBase Logs");
    // A zero-byte file still reads EMPTY, so EMPTY follows the total size rather than the count;
    // the later check counts this file among three.
    EXPECT_EQ(logFolderStatus(database), "Status: EMPTY");
    // Sparse files: a folder beyond 2 GB in all still has its status.
    for (const char* name : {"big1.log", "big2.log"}) {
        QFile big(folder.filePath(QString("Logs/External DataBase Logs/") + name));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Two files of 1.5e9 bytes total 3e9 bytes, past what a signed 32-bit sum holds. The
        // expected 3,000,000 KB and 3,000.0 MB show decimal units.
        ASSERT_TRUE(big.resize(1'500'000'000));
    }
    EXPECT_EQ(logFolderStatus(database),
              "Status: Number of Log Files: 3 Total Size: 3,000,000 KB (3,000.0 MB)");
}

TEST(ClearLogFolder, DeletesTheFilesButNotSubfolders) {
    TempProgramFolder folder;
    folder.writeFile("Logs/General Logs/Audit_20240101.log", "x");
    folder.writeFile("Logs/General Logs/other.dat", "y");
    folder.writeFile("Logs/General Logs/keep/inner.log", "z");
    QString failure;
    // Only the plain files in the folder are deleted; the keep subfolder and its file stay.
    EXPECT_TRUE(clearLogFolder(logFolderPath("General Logs"), failure));
    EXPECT_EQ(QDir(logFolderPath("General Logs")).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(QFile::exists(folder.filePath("Logs/General Logs/keep/inner.log")));
    // Clearing a folder that holds no files also succeeds.
    EXPECT_TRUE(clearLogFolder(logFolderPath("External DataBase Logs"), failure));
}

TEST(ClearLogFolder, StopsAtAFileInUse) {
    TempProgramFolder folder;
    folder.writeFile("Logs/General Logs/a.log", "x");
    // HeldFile holds a.log while it is in scope. Clearing then returns false, fills failure and
    // leaves the file in place.
    test::HeldFile held(folder.filePath("Logs/General Logs/a.log"));
    QString failure;
    EXPECT_FALSE(clearLogFolder(logFolderPath("General Logs"), failure));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_TRUE(QFile::exists(folder.filePath("Logs/General Logs/a.log")));
}

TEST(StepLogBox, StepsInsideTheRange) {
    struct Case {
        QString text;
        int defaultValue;
        bool up;
        QString expected;
    };
    // Empty or non-numeric text steps from the default: "" with 30 gives 29 or 31, and "x" with
    // 100 gives 101. A value of 1 does not step below itself and 999 does not step above. "0"
    // stepped down stays "0", and "2.5" stepped up gives "3".
    const Case cases[] = {{"", 30, false, "29"},  {"", 30, true, "31"},     {"x", 100, true, "101"},
                          {"1", 30, false, "1"},  {"999", 30, true, "999"}, {"0", 30, false, "0"},
                          {"12", 30, true, "13"}, {"2.5", 30, true, "3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(stepLogBox(c.text, c.defaultValue, c.up), c.expected);
    }
}

// One row of the log validation table. It holds the two box texts, the expected message and
// focused control (both empty when valid), and the record values expected afterwards, where -1
// means the field was left unwritten.
struct LogCase {
    const char* name;
    QString days;
    QString size;
    QString message;
    QString focus;
    qint32 storedDays;
    qint32 storedSize;
};

// Lets gtest print the case name for a failing parameter instead of the raw bytes.
void PrintTo(const LogCase& c, std::ostream* os) {
    *os << c.name;
}

class LogValidation : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogValidation, ChecksBothBoxes) {
    const LogCase& c = GetParam();
    LogForm form;
    form.auditLogEnabled = true;
    form.cleanDays = c.days;
    form.maxLogSize = c.size;
    model::SettingsRecord s;
    // Presetting -1 lets each case see which of the two values validation wrote.
    s.CleanupOlderThanDays = -1;
    s.MaxLogSize = -1;
    model::ExtDbSettingsRecord e;
    const std::optional<LogFailure> failure = validateLogSettings(form, s, e);
    EXPECT_EQ(failure ? failure->message : QString(), c.message);
    EXPECT_EQ(failure ? failure->focusControl : QString(), c.focus);
    EXPECT_EQ(s.CleanupOlderThanDays, c.storedDays);
    EXPECT_EQ(s.MaxLogSize, c.storedSize);
    // The audit log flag is stored in every case, whatever the boxes hold.
    EXPECT_TRUE(s.AuditLogEnabled);
}

const QString DaysRange = "Cleanup days setting must be between 1 - 999\r\n(30 recommended)";
const QString SizeRange = "Max application logs must be between 1 - 999\r\n(100 recommended)";

// Halves round to even, so 1.5 and 2.5 both give 2 and 0.5 gives 0, which fails the range. A
// failure in one box still stores the other box's valid value. With both boxes empty the size is
// reported first. A pasted 9e9 is refused by the range check without wrapping.
INSTANTIATE_TEST_SUITE_P(
    Table, LogValidation,
    ::testing::Values(LogCase{"Valid", "30", "100", "", "", 30, 100},
                      LogCase{"Extremes", "1", "999", "", "", 1, 999},
                      LogCase{"HalvesToEven", "1.5", "2.5", "", "", 2, 2},
                      LogCase{"Zero", "0", "100", DaysRange, "txtCleanDays", -1, 100},
                      LogCase{"HalfRoundsToZero", "30", "0.5", SizeRange, "txtMaxLogSize", 30, -1},
                      LogCase{"EmptyDays", "", "100", "Cleanup days must be set", "txtCleanDays",
                              -1, 100},
                      LogCase{"BothEmpty", "", "", "Max size must be set", "txtMaxLogSize", -1, -1},
                      LogCase{"PastedHuge", "9e9", "100", DaysRange, "txtCleanDays", -1, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// A daily slot is needed only when repeat and maintenance on exit are both set and no daily slot
// is enabled. Enabling slot 5 or turning repeat off clears the need.
TEST(LogValidation, NotesAMissingDailySlotOnlyInRepeatMode) {
    model::SettingsRecord s;
    s.RepeatEnabled = true;
    s.MaintenanceOnExit = true;
    EXPECT_TRUE(maintenanceNeedsDailySlot(s));
    s.RepeatProfileEnabled[5] = true;
    EXPECT_FALSE(maintenanceNeedsDailySlot(s));
    s.RepeatProfileEnabled[5] = false;
    s.RepeatEnabled = false;
    EXPECT_FALSE(maintenanceNeedsDailySlot(s));
}

} // namespace
} // namespace kl::settings_tools
