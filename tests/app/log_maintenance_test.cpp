/*
 * Checks the two clean-ups of the log folders under Logs. Full maintenance
 * (subStartSystemMaintenance) goes by the date in each file's name and reports each step to a
 * progress window. Quick maintenance (subStartQuickSystemMaintenance) goes by the date a file last
 * changed, shows no progress and writes to the message log. The fixture pins the clock to 09:30 on
 * 2026-12-11, sets the limit to 30 days and installs a RecordingProgress that turns each progress
 * call into one line of text.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/log_maintenance.h"
#include "state/app_context.h"
#include "support/held_file.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

namespace {

const QString General = QStringLiteral("Logs/General Logs/");
const QString External = QStringLiteral("Logs/External DataBase Logs/");
const QDate Today(2026, 12, 11);

// Records what the maintenance shows, one line per call.
class RecordingProgress final : public kl::base::ProgressWindow {
public:
    bool subFormStartProgress(const QString& caption, const QString& topic, const QString& info,
                              bool showBar, bool showCancel, const QString& sizeWord) override {
        // The arguments are joined with "|", and a bool prints as 1 or 0.
        calls << QStringLiteral("start|%1|%2|%3|%4|%5|%6")
                     .arg(caption, topic, info)
                     .arg(showBar)
                     .arg(showCancel)
                     .arg(sizeWord);
        return true;
    }
    void subFormProgressUpdate(const QString& caption, const QString& topic, const QString& info,
                               bool showBar, bool showCancel, qint32 maximum,
                               qint32 value) override {
        calls << QStringLiteral("update|%1|%2|%3|%4|%5|%6|%7")
                     .arg(caption, topic, info)
                     .arg(showBar)
                     .arg(showCancel)
                     .arg(maximum)
                     .arg(value);
    }
    void subFormCloseProgress() override { calls << QStringLiteral("close"); }
    // Never cancels, so the maintenance always runs to its end.
    bool pblnCancelSelMade() const override { return false; }

    QStringList calls;
};

class LogMaintenanceTest : public ::testing::Test {
protected:
    LogMaintenanceTest() {
        app.settings.CleanupOlderThanDays = 30;
        // progress is declared before app, so it outlives app whatever app keeps of it.
        app.setProgressWindow(&progress);
    }

    void create(const QStringList& relativePaths) {
        for (const QString& path : relativePaths)
            folder.writeFile(path, "line\r\n");
    }
    void createModified(const QString& relative, const QDateTime& modified) {
        folder.writeFile(relative, "line\r\n");
        // The time is set after the write, which would otherwise give the file today's time.
        QFile file(folder.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    QStringList filesIn(const QString& relativeFolder) const {
        // Lists files only, sorted by name, so results compare as ordered lists.
        return QDir(folder.filePath(relativeFolder)).entryList(QDir::Files, QDir::Name);
    }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(Today, QTime(9, 30))};
    RecordingProgress progress;
    kl::state::AppContext app;
};

TEST_F(LogMaintenanceTest, FullMaintenanceDeletesTheNameDatesThirtyOneToSixtyDaysAgo) {
    create({General + "Audit_20261211.log", General + "Audit_20261111.log",
            General + "Audit_20261110.log", General + "Audit_20261110_0.log",
            General + "Import_Audit_20261101.log", General + "Audit_20261012.log",
            General + "Audit_20261011.log", General + "Audit_20261009.log",
            External + "GetClockersTransLog_20261020.log",
            External + "LoadClockingsAudit_20261012.log",
            External + "getclockersaudit_20261030.LOG", External + "GetClockersAudit_20261111.log",
            External + "Other_20261020.log"});

    // With a limit of 30, a name date 31 to 60 days back is deleted: 20261110 is 31 days back and
    // goes, while 20261111 (30 days) and 20261011 (61 days) stay. Names match in any case and may
    // carry a suffix after the date. In External only certain kinds go, so Other_20261020 stays.
    kl::app::subStartSystemMaintenance(app);

    EXPECT_EQ(filesIn(General), QStringList({"Audit_20261009.log", "Audit_20261011.log",
                                             "Audit_20261111.log", "Audit_20261211.log"}));
    EXPECT_EQ(filesIn(External),
              QStringList({"GetClockersAudit_20261111.log", "Other_20261020.log"}));
}

TEST_F(LogMaintenanceTest, FullMaintenanceShowsEveryStepEvenWithoutTheExternalFolder) {
    create({General + "Audit_20261110.log"});

    kl::app::subStartSystemMaintenance(app);

    // %1 is the info text and %2 the step, out of a maximum of 6 steps.
    const QString update = QStringLiteral("update|System Maintenance|Please wait....|%1|1|1|6|%2");
    const QString general = QStringLiteral("General Logs.....");
    const QString external = QStringLiteral("External DataBase Logs.....");
    const QString ok = QStringLiteral("Processed OK\r\n");
    QStringList expected{"start|System Maintenance|Please wait....||1|0|SMALL",
                         update.arg("").arg(1), update.arg(general).arg(2),
                         update.arg(general + ok).arg(2)};
    // Steps 3 to 6 all report the External folder, even though it does not exist here.
    for (int value = 3; value <= 6; ++value)
        expected << update.arg(external).arg(value) << update.arg(external + ok).arg(value);
    expected << "close";
    EXPECT_EQ(progress.calls, expected);
    EXPECT_TRUE(filesIn(General).isEmpty());
}

TEST_F(LogMaintenanceTest, FullMaintenanceSkipsAFileInUseReportsItAndStillCloses) {
    app.settings.AuditLogEnabled = true;
    app.settings.LogGeneralErrors = true;
    create({General + "Audit_20261101.log", General + "Audit_20261102.log",
            External + "LoadClockingsAudit_20261012.log"});
    const kl::test::HeldFile held(folder.filePath(General + "Audit_20261101.log"));

    // The held file cannot be deleted, but the rest are and the window still closes. The failure
    // goes to the audit log with the file's name, which creates today's log.
    kl::app::subStartSystemMaintenance(app);

    EXPECT_EQ(filesIn(General), QStringList({"Audit_20261101.log", "Audit_20261211.log"}));
    EXPECT_TRUE(filesIn(External).isEmpty());
    EXPECT_EQ(progress.calls.last(), "close");
    const QByteArray audit = folder.readFile(General + "Audit_20261211.log");
    EXPECT_TRUE(audit.contains("Error 70 in basThisApp:subStartSystemMaintenance()"));
    EXPECT_TRUE(audit.contains("Audit_20261101.log"));
}

TEST_F(LogMaintenanceTest, QuickMaintenanceJudgesByCalendarDaysSinceTheLastChange) {
    const QDate today = Today;
    // 23:30 thirty days ago is less than thirty whole days before 09:30 today, yet it counts as 30
    // calendar days. In General that age goes. In External, c.log at the same age stays and d.log
    // at 31 days goes.
    createModified(General + "a.log", QDateTime(today.addDays(-30), QTime(23, 30)));
    createModified(General + "b.log", QDateTime(today.addDays(-29), QTime(0, 10)));
    createModified(External + "c.log", QDateTime(today.addDays(-30), QTime(23, 30)));
    createModified(External + "d.log", QDateTime(today.addDays(-31), QTime(8, 0)));

    kl::app::subStartQuickSystemMaintenance(app);

    EXPECT_EQ(filesIn(General), QStringList({"b.log"}));
    EXPECT_EQ(filesIn(External), QStringList({"c.log"}));
    EXPECT_TRUE(progress.calls.isEmpty());
}

TEST_F(LogMaintenanceTest, QuickMaintenanceSkipsAFileInUseAndFinishes) {
    const QDateTime old(Today.addDays(-40), QTime(12, 0));
    createModified(General + "held.log", old);
    createModified(General + "free.log", old);
    const kl::test::HeldFile held(folder.filePath(General + "held.log"));

    kl::app::subStartQuickSystemMaintenance(app);

    EXPECT_EQ(filesIn(General), QStringList({"held.log"}));
    // The completion line comes first in the message log, and the start line is in it too.
    EXPECT_TRUE(app.messageLog.text().startsWith("09:30:00 Audit log maintenance completed!\r\n"));
    EXPECT_TRUE(app.messageLog.text().contains("Start audit log maintence..."));
}

TEST_F(LogMaintenanceTest, ALimitOfZeroOrLessNeverTakesTodaysLogs) {
    for (const qint32 days : {0, -5}) {
        SCOPED_TRACE(days);
        app.settings.CleanupOlderThanDays = days;
        create({General + "Audit_20261211.log", External + "GetClockersAudit_20261211.log"});
        createModified(General + "Audit_20261209.log", QDateTime(Today.addDays(-2), QTime(8, 0)));

        // Either pass with a limit of 0 or below keeps today's logs, while the log named and
        // changed two days back goes.
        kl::app::subStartQuickSystemMaintenance(app);
        kl::app::subStartSystemMaintenance(app);

        EXPECT_EQ(filesIn(General), QStringList({"Audit_20261211.log"}));
        EXPECT_EQ(filesIn(External), QStringList({"GetClockersAudit_20261211.log"}));
    }
}

} // namespace
