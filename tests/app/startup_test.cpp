#include <gtest/gtest.h>

#include "app/help_topics.h"
#include "app/startup.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

namespace {

TEST(Startup, AppInitClearsTheRunState) {
    kl::test::TempProgramFolder folder;
    kl::app::AppContext app;
    app.settings.ResyncPending = true;
    app.flags.UnattendedMode = true;
    app.FirstRunPending = true;
    EXPECT_TRUE(kl::app::blnAppInit(app));
    EXPECT_FALSE(app.settings.ResyncPending);
    EXPECT_FALSE(app.flags.UnattendedMode);
    EXPECT_FALSE(app.FirstRunPending);
}

TEST(Startup, MissingHelpFileIsReportedToTheAuditLogWithoutABox) {
    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock(QDateTime(QDate(2026, 12, 11), QTime(8, 0)));
    kl::app::AppContext app;
    app.settings.AuditLogEnabled = true;
    app.settings.LogGeneralErrors = true;
    app.HelpFilePath = kl::app::helpFilePath();
    kl::app::subShowHelpTopic(app, kl::app::HtmlHelpContexts::frmComms);
    const QByteArray log = folder.readFile("Logs/General Logs/Audit_20261211.log");
    EXPECT_TRUE(log.contains("KestrelinkHelp.chm was not found")) << log.toStdString();
}

} // namespace
