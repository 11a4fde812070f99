/*
 * Runs command-line commands inside the test process through the dashboard fixture and checks what
 * ERROR.TXT and the CMD_STATUS.TXT result messages say when a run contacts no clock, sets dealer
 * texts, is stopped or cannot be set up. Each case fills `site`, and the `run` helper writes it,
 * loads it and only then hands the command line to the dashboard, so settings changed after `run`
 * need another write and load to count.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include "comms/command_line_exit.h"
#include "support/dashboard_fixture.h"

namespace {

// Command-line runs inside the test process, for what the run files say in the cases that
// run nothing; the program itself is run in command_line_program_test.cpp.
class CommandLineModeTest : public kl::test::DashboardFixture {
protected:
    // A failed load returns from this helper only, so the calling test still makes its own checks
    // against whatever the run files hold.
    void run(const QString& commandLine) {
        writeSite();
        ASSERT_TRUE(load());
        dashboard->runCommandLine(commandLine);
        // Exactly one recorded end, and no dialog asked, for every command line.
        EXPECT_EQ(ended->size(), 1);
        EXPECT_TRUE(dialogs.asked().empty());
    }
};

TEST_F(CommandLineModeTest, AnEmptyCommandListRunsNothingAndSaysSo) {
    // An empty command profile stops the run before any clock is asked, even with a clock
    // configured.
    site.commandProfile = "";
    site.clocks = {kl::test::TestClock{}};
    run("STATUS");
    EXPECT_EQ(dataLines("ERROR.TXT"),
              QStringList({"No commands selected to send to clocks.", "Finished"}));
    EXPECT_EQ(resultMessages(),
              QStringList(
                  {"Start STATUS", "No commands selected to send to clocks.", "Finished STATUS"}));
}

TEST_F(CommandLineModeTest, NoEnabledClockRunsNothingAndSaysSo) {
    site.clocks = {kl::test::tcpClock("1", "Gate", 3001, false)};
    run("GETVER");
    EXPECT_EQ(
        dataLines("ERROR.TXT"),
        QStringList({"GETVER: no time clock is enabled, so no clock was contacted", "Finished"}));
    EXPECT_EQ(resultMessages().size(), 3);
}

TEST_F(CommandLineModeTest, ATimeZoneUpdateThatDidNotRunSaysSo) {
    // The keyword is matched in any case: the lower-case command line still reports as
    // "UPDATE_TIMEZONE_DEFINITIONS: ..." because the neighbour's update is left not running.
    run("update_timezone_definitions");
    EXPECT_TRUE(neighbours.calls.contains("subAutoTimeZoneUpdate"));
    EXPECT_EQ(dataLines("ERROR.TXT"),
              QStringList({"UPDATE_TIMEZONE_DEFINITIONS: the time-zone definitions were not "
                           "updated",
                           "Finished"}));
}

TEST_F(CommandLineModeTest, ATimeZoneUpdateThatRanFinishesPlainly) {
    neighbours.timeZoneUpdateRuns = true;
    run("UPDATE_TIMEZONE_DEFINITIONS");
    EXPECT_EQ(dataLines("ERROR.TXT"), QStringList({"Finished"}));
    EXPECT_EQ(resultMessages(), QStringList({"Start UPDATE_TIMEZONE_DEFINITIONS",
                                             "Finished UPDATE_TIMEZONE_DEFINITIONS"}));
}

TEST_F(CommandLineModeTest, DealerKeywordsSetTheDealerTextsBeforeTheRun) {
    site.moreData = {"DealerName_Velda=Velda West", "DealerSlogan_Velda=Time well kept"};
    run("SET_DEALER_VELDA");
    EXPECT_EQ(app.R7Model.DealerName, "Velda West");
    EXPECT_EQ(app.R7Model.DealerSlogan, "Time well kept");
    EXPECT_EQ(app.run.CommandLineCommandName.isEmpty(), false);

    // Cleared first so the check proves the keyword set it; this second call skips `run`, so the
    // settings loaded above stay in force.
    app.R7Model.AllowDDMMAccess = false;
    dashboard->runCommandLine("SET_DDMM_ACCESS");
    EXPECT_TRUE(app.R7Model.AllowDDMMAccess);
}

TEST_F(CommandLineModeTest, ResetDealerEmptiesTheDealerTexts) {
    app.R7Model.DealerName = "Old";
    app.R7Model.DealerSlogan = "Old slogan";
    run("RESET_DEALER");
    EXPECT_TRUE(app.R7Model.DealerName.isEmpty());
    EXPECT_TRUE(app.R7Model.DealerSlogan.isEmpty());
}

// A run shown with "/S" can be stopped in its window: the clocks after the stop are never
// asked, which the run files and the exit code tell.
TEST_F(CommandLineModeTest, AStoppedRunSaysSoAndFails) {
    ASSERT_TRUE(startSim({}, 3));
    writeSite();
    ASSERT_TRUE(load());
    // A zero-delay timer fires only once the event loop turns, which happens inside
    // `runCommandLine`, so the stop lands during the run rather than before it.
    QTimer::singleShot(0, dashboard.get(), [this] {
        dashboard->butStdApp_Click(kl::comms::Dashboard::StopButtonIndex);
    });
    EXPECT_EQ(dashboard->runCommandLine("STATUS /S"), kl::comms::CommandLineExit::CommandFailed);
    // Fewer than three frames shows that not every clock was asked after the stop.
    EXPECT_LT(sim.frames().size(), 3);
    EXPECT_EQ(resultMessages().filter("STATUS: stopped before the run ended").size(), 1)
        << resultMessages().join('\n').toStdString();
    EXPECT_EQ(dataLines("ERROR.TXT").last(), "Finished");
}

TEST_F(CommandLineModeTest, ALeadingBlankMakesAnEmptyKeywordAndACommandLineError) {
    // The blank before STATUS leaves an empty keyword, hence two spaces after the colon and
    // "Finished " with nothing after its blank.
    run(" STATUS");
    EXPECT_EQ(dataLines("ERROR.TXT"), QStringList({"Commandline Error :  STATUS", "Finished"}));
    EXPECT_EQ(resultMessages(), QStringList({"Finished "}));
}

TEST_F(CommandLineModeTest, SettingsThatCannotBeSetUpStillLeaveTheRunFiles) {
    writeSite();
    // A plain file named Logs stops the Logs folder from being created, so loading fails and the
    // reason names that path; the 1 returned matches the fixture's SettingsRefused code.
    folder.writeFile("Logs", "not a folder");
    ASSERT_FALSE(load());
    EXPECT_EQ(dashboard->reportCommandLineSetUpFailure("STATUS"), 1);
    const QString failure = "There was a problem setting up configuration details and therefore "
                            "cannot proceed.  Please check with vendor.";
    const QString reason = "Cannot create the folder " + folder.filePath("Logs") + ": File exists";
    EXPECT_EQ(dataLines("ERROR.TXT"), QStringList({failure, reason, "Finished"}));
    EXPECT_EQ(resultMessages(), QStringList({failure, reason, "Finished STATUS"}));
}

} // namespace
