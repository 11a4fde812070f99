/*
 * Checks two start-up routines. blnAppInit must clear the pending and unattended flags left on an
 * AppContext. A help topic whose page file is missing must still reach the help viewer, while the
 * audit log records that the page was not found.
 */
#include <gtest/gtest.h>

#include "app/help_topics.h"
#include "app/startup.h"
#include "platform/help_viewer.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

namespace {

TEST(Startup, AppInitClearsTheRunState) {
    kl::test::TempProgramFolder folder;
    kl::state::AppContext app;
    app.settings.ResyncPending = true;
    app.flags.UnattendedMode = true;
    app.FirstRunPending = true;
    EXPECT_TRUE(kl::app::blnAppInit(app));
    EXPECT_FALSE(app.settings.ResyncPending);
    EXPECT_FALSE(app.flags.UnattendedMode);
    EXPECT_FALSE(app.FirstRunPending);
}

// A missing page still opens the help window, which says so; the audit log gets the reason.
TEST(Startup, AMissingHelpPageIsReportedToTheAuditLogWithoutABox) {
    struct RecordingViewer final : kl::platform::HelpViewer {
        void showHelpPage(const QString& pageFile) override { shown << pageFile; }
        QStringList shown;
    } viewer;
    kl::platform::setHelpViewer(&viewer);
    kl::test::TempProgramFolder folder;
    // The pinned date names the audit file Audit_20261211.log, which the test reads back below.
    kl::test::PinnedClock clock(QDateTime(QDate(2026, 12, 11), QTime(8, 0)));
    kl::state::AppContext app;
    app.settings.AuditLogEnabled = true;
    app.settings.LogGeneralErrors = true;
    // The help folder is never created inside the temporary program folder, so the page file
    // cannot exist.
    app.HelpFilePath = folder.filePath("help");
    kl::app::subShowHelpTopic(app, kl::app::HtmlHelpContexts::frmComms, "frmComms");
    // The viewer is a local object, so it is unregistered before the checks. A failed check
    // therefore leaves no pointer to it behind.
    kl::platform::setHelpViewer(nullptr);
    EXPECT_EQ(viewer.shown, QStringList{folder.filePath("help/dashboard.html")});
    const QByteArray log = folder.readFile("Logs/General Logs/Audit_20261211.log");
    EXPECT_TRUE(log.contains("help/dashboard.html was not found")) << log.toStdString();
}

} // namespace
