/*
 * Checks the link's frame state and the run state that a fresh program holds, and what start-up
 * clears. The clock is pinned so that ResyncHoldTime can be compared exactly: a new AppContext
 * takes the pinned instant, and blnAppInit takes the clock's time at start-up and empties
 * RunErrorList.
 */
#include <gtest/gtest.h>

#include "app/startup.h"
#include "legacy/link/frame_sequence.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

namespace {

const QDateTime Start(QDate(2026, 12, 11), QTime(14, 5, 9));

TEST(CommsRunState, ProgramStartGivesTheFirstRequestDigitOneAndEchoZero) {
    kl::test::PinnedClock clock{Start};
    kl::state::AppContext app;
    kl::legacy::link::FrameSequence sequence;
    EXPECT_EQ(sequence.echo().toByteArray(), "0");
    EXPECT_EQ(sequence.advance(), 1);
    EXPECT_EQ(app.run.ResyncHoldTime, Start);
}

TEST(CommsRunState, StartUpResetsWhatAnEarlierRunLeft) {
    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{Start};
    kl::state::AppContext app;
    app.run.RunErrorList = "Clock # 1.1 - failed";
    // Five minutes on, so the hold time after blnAppInit must be Start plus 300 seconds, not the
    // instant the context was built.
    clock.advance(std::chrono::minutes(5));

    ASSERT_TRUE(kl::app::blnAppInit(app));
    EXPECT_TRUE(app.run.RunErrorList.isEmpty());
    EXPECT_EQ(app.run.ResyncHoldTime, Start.addSecs(300));
}

} // namespace
