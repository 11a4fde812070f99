/*
 * Tests three data-folder routines on the DataFilesTest fixture: the last-run file, appends to
 * audit text files, and the check of the export folders over ExportSlotCount slots. The tests
 * check the bytes left in the data folder, or the ExportPathProblem flag and the warning text left
 * in the app context.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "data_files_fixture.h"
#include "settings/export_folder_check.h"
#include "settings/last_run_file.h"
#include "settings/running_version.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

using LastRunFile = kl::test::DataFilesTest;

TEST_F(LastRunFile, HoldsOneLineOfTheLastRun) {
    subWriteLastRunFile(app);
    // The second write replaces the first line instead of adding a line, and it carries the time
    // after the 90-minute advance.
    clock.advance(std::chrono::minutes(90));
    subWriteLastRunFile(app);
    EXPECT_EQ(readData("AAA_LastRun.TXT"),
              "VQ v" + strRunningVersion().toLatin1() + " was last run 11/12/2026 11:00:00\r\n");
}

TEST_F(LastRunFile, MissingDataFolderIsIgnored) {
    // Slot 0's folder is where the data files go; when it is missing, the write is skipped and the
    // folder is not created.
    app.settings.ClockImportExportDir[0] = folder.filePath("gone");
    subWriteLastRunFile(app);
    EXPECT_FALSE(QDir(folder.filePath("gone")).exists());
}

using AuditFile = kl::test::DataFilesTest;

TEST_F(AuditFile, AppendsLinesUnchangedAndSkipsBlankOnes) {
    const QString path = dataPath("Import_contacts_audit.txt");
    // Text is written unchanged, with its spaces; empty or blank-only text adds no line; é is
    // written as the single Latin-1 byte 0xE9.
    subAppendAuditFile(app.reporter, path, "  first  ");
    subAppendAuditFile(app.reporter, path, "   ");
    subAppendAuditFile(app.reporter, path, "");
    subAppendAuditFile(app.reporter, path, QString::fromLatin1("caf\xe9"));
    EXPECT_EQ(readData("Import_contacts_audit.txt"), "  first  \r\ncaf\xe9\r\n");
}

TEST_F(AuditFile, FailureIsReported) {
    app.settings.LogGeneralErrors = true;
    // The parent folder does not exist, so the append fails and is reported under the routine's
    // name with the path.
    const QString path = dataPath("no such folder/audit.txt");
    subAppendAuditFile(app.reporter, path, "lost");
    EXPECT_TRUE(auditLog().contains("basThisApp:subAppendAuditFile(" + path + ")"));
}

class ExportFolderCheck : public kl::test::DataFilesTest {
protected:
    // Every slot gets an existing folder and an active format, so each slot is checked and passes
    // until a test removes its folder.
    ExportFolderCheck() {
        for (int slot = 0; slot < ExportSlotCount; ++slot) {
            const QString exportFolder = folder.filePath(QString("export%1").arg(slot));
            QDir().mkpath(exportFolder);
            app.settings.ClockImportExportDir[slot] = exportFolder;
            app.settings.TransFileFormat[slot] = "ADP";
        }
    }
};

TEST_F(ExportFolderCheck, NamesEveryMissingDestinationInOrder) {
    QDir(folder.filePath("export0")).removeRecursively();
    QDir(folder.filePath("export2")).removeRecursively();
    subCheckExportDirectories(app);
    EXPECT_TRUE(app.settings.ExportPathProblem);
    // Slot 0 is reported as "Primary" and slot n as "Alternate(n)", one bracket per missing folder
    // in slot order.
    EXPECT_EQ(app.ExportPathWarningText,
              "Export directory problem has been detected! [On Primary][On Alternate(2)]");
}

TEST_F(ExportFolderCheck, UnusedDestinationsAreNotChecked) {
    for (int slot = 0; slot < ExportSlotCount; ++slot) {
        app.settings.ClockImportExportDir[slot] = folder.filePath("nowhere");
        // A format of "-" marks a slot as unused, so its missing folder raises no problem.
        app.settings.TransFileFormat[slot] = "-";
    }
    subCheckExportDirectories(app);
    EXPECT_FALSE(app.settings.ExportPathProblem);
    EXPECT_TRUE(app.ExportPathWarningText.isEmpty());
}

TEST_F(ExportFolderCheck, EmptyFolderSettingCountsAsMissing) {
    // An empty folder setting fails the check just like a missing folder.
    app.settings.ClockImportExportDir[4].clear();
    subCheckExportDirectories(app);
    EXPECT_EQ(app.ExportPathWarningText,
              "Export directory problem has been detected! [On Alternate(4)]");
}

TEST_F(ExportFolderCheck, ProblemClearsOnceTheFolderIsBackAndTheTextStays) {
    QDir(folder.filePath("export1")).removeRecursively();
    subCheckExportDirectories(app);
    ASSERT_TRUE(app.settings.ExportPathProblem);
    QDir().mkpath(folder.filePath("export1"));
    subCheckExportDirectories(app);
    EXPECT_FALSE(app.settings.ExportPathProblem);
    // The recheck clears the flag, but it leaves the last warning text in place.
    EXPECT_EQ(app.ExportPathWarningText,
              "Export directory problem has been detected! [On Alternate(1)]");
}

} // namespace
