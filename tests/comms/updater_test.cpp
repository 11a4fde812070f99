/*
 * Drives the updater against a shell script named update.exe in a temporary program folder, with
 * the shared progress window replaced by one that records each call as a line. The fixture hands
 * that window to the app context and enables the audit log, so a refused update's reason can be
 * read back from Logs/General Logs. Each test writes the script with chosen permissions or owner,
 * calls subCheckUpdates, then checks whether the script ran, whether it was removed, the recorded
 * window calls and the audit log.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "comms/updater.h"
#include "state/app_context.h"
#include "support/generous_wait.h"
#include "support/temp_program_folder.h"

namespace {

// The shared progress window as the updater drives it.
class RecordingProgressWindow final : public kl::base::ProgressWindow {
public:
    bool subFormStartProgress(const QString& caption, const QString&, const QString& info, bool,
                              bool, const QString& sizeWord) override {
        calls << "start " + caption + " / " + info + " / " + sizeWord;
        return true;
    }
    void subFormProgressUpdate(const QString&, const QString&, const QString&, bool, bool,
                               qint32 maximum, qint32 value) override {
        calls << QString("update %1 of %2").arg(value).arg(maximum);
    }
    void subFormCloseProgress() override { calls << "close"; }
    bool pblnCancelSelMade() const override { return false; }

    // Every window call in order, one string each, so a test can compare the whole sequence or its
    // first, second and last entries.
    QStringList calls;
};

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() {
        app.settings.AuditLogEnabled = true;
        app.setProgressWindow(&progress);
    }
    // The destructor body runs before members are destroyed, so the context no longer points at
    // progress when progress, declared after app, goes first.
    ~UpdaterTest() override { app.setProgressWindow(nullptr); }

    // An update program that writes its argument and working folder to ran.txt beside it.
    QString writeUpdater(QFile::Permissions permissions) {
        const QString path = folder.filePath("update.exe");
        // The script writes ran.tmp and then renames it, so ran.txt only appears once it is
        // complete; the test polls for that file and then reads it.
        folder.writeFile("update.exe",
                         "#!/bin/sh\necho \"$1 $(pwd)\" > \"$(dirname \"$0\")/ran.tmp\"\n"
                         "mv \"$(dirname \"$0\")/ran.tmp\" \"$(dirname \"$0\")/ran.txt\"\n");
        QFile::setPermissions(path, permissions);
        return path;
    }
    QByteArray auditLog() const {
        QByteArray all;
        for (const QString& name :
             QDir(folder.filePath("Logs/General Logs")).entryList(QDir::Files))
            all += folder.readFile("Logs/General Logs/" + name);
        return all;
    }

    kl::test::TempProgramFolder folder;
    kl::state::AppContext app;
    RecordingProgressWindow progress;
};

TEST_F(UpdaterTest, WithoutAnUpdateOnlyTheProgressWindowIsClosed) {
    EXPECT_FALSE(kl::comms::blnUpdates());
    kl::comms::subCheckUpdates(app);
    EXPECT_EQ(progress.calls, QStringList({"close"}));
}

TEST_F(UpdaterTest, AnUpdateOfTheRunningUserIsStartedWithArgumentZeroAndThenRemoved) {
    const QString path = writeUpdater(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(kl::comms::blnUpdates());
    kl::comms::subCheckUpdates(app);

    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder.filePath("ran.txt")); },
                                kl::test::GenerousWaitMs));
    // The script records "$1 $(pwd)", so an update started with argument 0 in the folder gives "0
    // " followed by the folder's canonical path.
    EXPECT_EQ(folder.readFile("ran.txt").trimmed(),
              "0 " + QDir(folder.path()).canonicalPath().toLocal8Bit());
    ASSERT_GE(progress.calls.size(), 3);
    EXPECT_EQ(progress.calls.first(), "start Kestrelink Update / Please wait.... / SMALL");
    EXPECT_EQ(progress.calls[1], "update 0 of 10");
    EXPECT_EQ(progress.calls.last(), "close");
}

TEST_F(UpdaterTest, AnUpdateOthersMayChangeIsNeitherStartedNorRemoved) {
    // The owner bits match the passing test; only the added group write and execute bits differ,
    // so they alone cause the refusal.
    const QString path = writeUpdater(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::WriteGroup | QFile::ExeGroup);
    kl::comms::subCheckUpdates(app);

    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(progress.calls.isEmpty());
    EXPECT_TRUE(auditLog().contains(
        "update.exe was not started and is left in place: its group or other users may change it"));
}

TEST_F(UpdaterTest, AnUpdateOwnedBySomebodyElseIsNeitherStartedNorRemoved) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the file to another user";
    const QString path = writeUpdater(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    constexpr uid_t Nobody = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
    kl::comms::subCheckUpdates(app);

    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(progress.calls.isEmpty());
    EXPECT_TRUE(auditLog().contains("it is not owned by the user running Kestrelink"));
}

} // namespace
