#include <gtest/gtest.h>

#include "device_common/download_verdict.h"

namespace kl::device_common {
namespace {

using Ending = DownloadReport::Ending;

DownloadReport report(Ending ending, const QString& failure = {}) {
    DownloadReport made;
    made.ending = ending;
    made.failure = failure;
    made.saved = 3;
    made.served = 3;
    made.listReached = true;
    return made;
}

struct VerdictCase {
    const char* name;
    DownloadReport report;
    bool carriedOut;
    QString reason;
};

// Each event of a download gives one verdict and one reason, whatever the family.
TEST(DownloadVerdict, EachEventGivesItsOwnVerdictAndReason) {
    const QString archiveFailure =
        "Cannot write Archive/Primary/Transactions_20260302.txt: No space left on device";
    DownloadReport archiveFailed = report(Ending::Complete);
    archiveFailed.archived = false;
    archiveFailed.archiveFailure = archiveFailure;
    DownloadReport clearedUnarchived = archiveFailed;
    clearedUnarchived.clears = true;
    DownloadReport claimNotServed = report(Ending::Complete);
    claimNotServed.claimed = 100;
    DownloadReport servedMore = report(Ending::Complete);
    servedMore.claimed = 2;
    DownloadReport stoppedUnarchived = report(Ending::Stopped);
    stoppedUnarchived.archived = false;
    stoppedUnarchived.archiveFailure = archiveFailure;
    stoppedUnarchived.clears = true;
    const QString payrollHoldsThem = "the payroll files hold the downloaded clockings, but their "
                                     "archive copy failed: " +
                                     archiveFailure;
    const QString unflushed = "Cannot flush Transactions.txt: Input/output error";
    DownloadReport notOnDisk = report(Ending::Complete);
    notOnDisk.notOnDisk = unflushed;
    // A save refused for the journal that an earlier save kept, which still cannot be flushed.
    DownloadReport refusedUnflushed =
        report(Ending::Failed, "Failed to save clockings to file! " + unflushed);
    refusedUnflushed.failedAt = DownloadReport::Stage::Saving;
    refusedUnflushed.notOnDisk = unflushed;
    const QString ceiling = "the device kept serving clockings: stopped after 1000000";
    DownloadReport ceilingUncleared = report(Ending::Failed, ceiling);
    ceilingUncleared.savedLeftOnDevice = true;
    // The end rule ends every download of a clock that lets go of nothing before its end of
    // list at the same place: none is promised to get further.
    DownloadReport ruleEndsEach = report(Ending::Failed, ceiling);
    ruleEndsEach.ruleEndsEveryDownload = true;
    DownloadReport ruleEndsEachUncleared = ceilingUncleared;
    ruleEndsEachUncleared.ruleEndsEveryDownload = true;
    for (const VerdictCase& c : {
             VerdictCase{"complete", report(Ending::Complete), true, ""},
             VerdictCase{"archive copy failed", archiveFailed, false, payrollHoldsThem},
             VerdictCase{"archive copy failed, clock cleared", clearedUnarchived, false,
                         "the payroll files hold the downloaded clockings and the clock is "
                         "cleared of them, but their archive copy failed: " +
                             archiveFailure},
             VerdictCase{"stopped", report(Ending::Stopped), false, "Stopped"},
             VerdictCase{"ceiling", report(Ending::Failed, ceiling), false, ceiling},
             VerdictCase{"ceiling, saved clockings on the clock", ceilingUncleared, false,
                         ceiling + "; " + SavedStayOnClock},
             VerdictCase{"end rule, every time", ruleEndsEach, false,
                         ceiling + "; " + RuleEndsEveryDownload},
             VerdictCase{"end rule, every time, saved clockings on the clock",
                         ruleEndsEachUncleared, false,
                         ceiling + "; " + SavedStayOnClockUnreached + "; " + RuleEndsEveryDownload},
             VerdictCase{"claimed count not served", claimNotServed, false,
                         "the device said it holds 100 clockings and served 3"},
             VerdictCase{"served more than claimed", servedMore, true, ""},
             VerdictCase{"stopped after a failed archive copy", stoppedUnarchived, false,
                         "Stopped; " + payrollHoldsThem},
             VerdictCase{"saved files not flushed", notOnDisk, false, unflushed},
             VerdictCase{"save refused for files not flushed", refusedUnflushed, false,
                         refusedUnflushed.failure},
         }) {
        SCOPED_TRACE(c.name);
        const model::DownloadVerdict verdict = downloadVerdict(c.report);
        EXPECT_EQ(verdict.carriedOut, c.carriedOut);
        EXPECT_EQ(verdict.reason, c.reason);
        ASSERT_TRUE(verdict.counts);
        EXPECT_EQ(verdict.counts->saved, 3);
    }
}

// A download that failed on the program's own files alone (an archive copy, an earlier save's
// journal its save set aside) did its work: the verdict says so, for the words that must not call
// it not carried out, and only when nothing else kept it from being done.
TEST(DownloadVerdict, TellsADownloadDoneButForTheProgramsOwnFiles) {
    DownloadReport archiveFailed = report(Ending::Complete);
    archiveFailed.archived = false;
    archiveFailed.clears = true;
    DownloadReport alsoNotServed = archiveFailed;
    alsoNotServed.claimed = 100;
    DownloadReport alsoNotOnDisk = archiveFailed;
    alsoNotOnDisk.notOnDisk = "Cannot flush Transactions.txt: Input/output error";
    DownloadReport alsoKept = archiveFailed;
    alsoKept.clearKept = true;
    DownloadReport stopped = archiveFailed;
    stopped.ending = Ending::Stopped;
    DownloadReport setAside = report(Ending::Complete);
    setAside.clears = true;
    setAside.setAsideJournals = {"The save journal ... was set aside"};
    DownloadReport bothOwn = setAside;
    bothOwn.archived = false;
    const struct {
        const char* name;
        DownloadReport report;
        bool alone;
    } cases[] = {{"archive copy alone", archiveFailed, true},
                 {"an earlier save's journal set aside", setAside, true},
                 {"both", bothOwn, true},
                 {"claimed count not served too", alsoNotServed, false},
                 {"a file not flushed too", alsoNotOnDisk, false},
                 {"the clock kept what it cleared too", alsoKept, false},
                 {"stopped", stopped, false},
                 {"nothing failed", report(Ending::Complete), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(downloadVerdict(c.report).doneButOwnFilesFailed, c.alone);
    }
}

// What stops the clock's payroll until someone acts is the alarm's business; what only says
// the clock was not reached or was stopped is not.
TEST(DownloadVerdict, NamesWhatStopsThePayroll) {
    using Stage = DownloadReport::Stage;
    const auto failedAt = [](Stage stage, const QString& failure) {
        DownloadReport made = report(Ending::Failed, failure);
        made.failedAt = stage;
        return made;
    };
    DownloadReport archiveFailed = report(Ending::Complete);
    archiveFailed.archived = false;
    DownloadReport claimNotServed = report(Ending::Complete);
    claimNotServed.claimed = 100;
    DownloadReport stoppedUncleared = report(Ending::Stopped);
    stoppedUncleared.clearUnconfirmed = true;
    const QString full = "Failed to save clockings to file! No space left on device";
    // A file not flushed once the clock was cleared is the alarm's, however the download ended.
    const QString unflushed = "Cannot flush Transactions.txt: Input/output error";
    DownloadReport completeUnflushed = report(Ending::Complete);
    completeUnflushed.notOnDisk = unflushed;
    DownloadReport stoppedUnflushed = stoppedUncleared;
    stoppedUnflushed.notOnDisk = unflushed;
    DownloadReport unreadableUnflushed = failedAt(Stage::Fetching, "not JSON");
    unreadableUnflushed.notOnDisk = unflushed;
    const struct {
        const char* name;
        DownloadReport report;
        QString fault;
    } cases[] = {
        {"complete", report(Ending::Complete), ""},
        {"save failed", failedAt(Stage::Saving, full), full},
        {"pending record unreadable", failedAt(Stage::Opening, "cannot read"), "cannot read"},
        {"clear refused", failedAt(Stage::Clearing, "Failed to clear!"), "Failed to clear!"},
        {"own limits", failedAt(Stage::Ceiling, "stopped after 1000000"), "stopped after 1000000"},
        {"archive copy failed", archiveFailed, archiveCopyMissingText(archiveFailed)},
        {"claimed count not served", claimNotServed,
         "the device said it holds 100 clockings and served 3"},
        {"clock not reached", failedAt(Stage::Preparing, "Timed Out"), ""},
        {"answer unreadable", failedAt(Stage::Fetching, "not JSON"), ""},
        {"stopped during the clear", stoppedUncleared, ""},
        {"files not flushed", completeUnflushed, unflushed},
        {"files not flushed after STOP", stoppedUnflushed, unflushed},
        {"files not flushed after an unreadable answer", unreadableUnflushed, unflushed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(downloadVerdict(c.report).payrollFault, c.fault);
    }
}

// Each count is said apart, in one order, for the result lines and the window alike: what
// reached payroll is never mixed with what went to the reject file, then or before.
TEST(ClockingCountLines, SayEachCountApart) {
    EXPECT_EQ(clockingCountLines({}), QStringList({"0 clockings saved"}));
    EXPECT_EQ(
        clockingCountLines({.saved = 1, .keptAside = 2, .savedBefore = 3, .keptAsideBefore = 4}),
        QStringList({"3 clockings left out as saved before",
                     "4 clockings left out as kept aside before in Rejected_Transactions.txt",
                     "2 clockings kept out of the payroll file in Rejected_Transactions.txt",
                     "1 clocking saved"}));
}

// Lines one payroll file refused while another took them are saved, and each file that
// refused some is named with its count: never "0 saved" while payroll files hold the lines.
TEST(DownloadVerdict, LinesOnePayrollFileRefusedAreSavedAndSaidForThatFile) {
    DownloadReport made = report(Ending::Complete);
    made.refusedBy = {{"/pay/a.csv", 3}, {"/pay/b.txt", 1}};
    const model::DownloadVerdict verdict = downloadVerdict(made);
    ASSERT_TRUE(verdict.counts);
    EXPECT_EQ(clockingCountLines(*verdict.counts),
              QStringList({"3 clockings kept out of /pay/a.csv in Rejected_Transactions.txt (the "
                           "other payroll files hold them)",
                           "1 clocking kept out of /pay/b.txt in Rejected_Transactions.txt (the "
                           "other payroll files hold them)",
                           "3 clockings saved"}));
}

} // namespace
} // namespace kl::device_common
