// The pending record's forgetting, driven by downloads of a scripted source: a record goes only
// once whole listings on two days, the first past its 45 days, no longer showed it.
#include <gtest/gtest.h>

#include <string>

#include "device_common/clocking_download.h"
#include "export/export_fixture.h"
#include "scripted_source.h"

namespace kl::device_common {
namespace {

using namespace Qt::StringLiterals;
constexpr Clearing EachBlock = Clearing::EachBlock;
constexpr Clearing AfterLast = Clearing::AfterLastBlock;

struct ForgetCase {
    const char* name;
    // The second download, after one that saved blocks 1 and 2 and had them cleared.
    Script second;
    // Whether it shows that block 2 is no longer on the device.
    bool forgetsBlock2;
    // The day after the first download the second one runs on, and again the day after.
    int day = 46;
    // A download on day 30 meets both blocks again, without listing whole.
    bool metOnDay30 = false;
};

class ForgettingTest : public test::ExportFixture,
                       public ::testing::WithParamInterface<ForgetCase> {
protected:
    ForgettingTest() { useSlot(0, u"TXT"_s); }

    void downloadFrom(const Script& script) {
        test::TestRunSession session(app);
        ScriptedSource source(app, script, session->cancel);
        app.flags.StopRequested = false;
        download(session, source, script.clearing);
    }

    void advanceTo(int day) {
        clock.advance(std::chrono::days(day - m_day));
        m_day = day;
    }

private:
    int m_day = 0;
};

// The pending record forgets a record only once downloads on two days listed everything the
// device holds without it, the first more than 45 days after no download met it: not after
// lists that stopped or failed part-way, nor after ones the device does not call complete, nor
// after ones short of the count the device gave, nor after lists of nothing; and a record met
// again counts its days anew. The device has let go of blocks 1 and 2 when it lists block 3.
TEST_P(ForgettingTest, ForgetsOnlyWhatAWholeListingDidNotServeAndNoDownloadMetFor45Days) {
    const ForgetCase& c = GetParam();
    downloadFrom({.clearing = c.second.clearing, .blocks = 2, .listsWhole = true});
    if (c.metOnDay30) {
        advanceTo(30);
        downloadFrom({.clearing = c.second.clearing, .blocks = 2});
    }
    Script second = c.second;
    second.firstBlock = 3;
    for (const int day : {c.day, c.day + 1}) {
        advanceTo(day);
        downloadFrom(second);
    }
    // The device serves block 2 again: new only when the record forgot it.
    downloadFrom({.clearing = c.second.clearing, .blocks = 2});
    EXPECT_EQ(dataFile(u"Transactions.txt"_s).count(",200,"), c.forgetsBlock2 ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ForgettingTest,
    ::testing::Values(
        ForgetCase{
            "EachBlockWhole", {.clearing = EachBlock, .blocks = 1, .listsWhole = true}, true},
        ForgetCase{
            "AfterLastWhole", {.clearing = AfterLast, .blocks = 1, .listsWhole = true}, true},
        ForgetCase{"WholeAsTheDeviceCounts",
                   {.clearing = EachBlock, .blocks = 1, .listsWhole = true, .claims = 2},
                   true},
        // The list was whole; the clear after it failed.
        ForgetCase{"AfterLastWholeClearFails",
                   {.clearing = AfterLast, .blocks = 1, .failClear = 1, .listsWhole = true},
                   true},
        ForgetCase{
            "WholeOnDay45", {.clearing = EachBlock, .blocks = 1, .listsWhole = true}, false, 45},
        ForgetCase{"WholeOnDay46AfterAMeetingOnDay30",
                   {.clearing = EachBlock, .blocks = 1, .listsWhole = true},
                   false,
                   46,
                   true},
        ForgetCase{"WholeOnDay76AfterAMeetingOnDay30",
                   {.clearing = EachBlock, .blocks = 1, .listsWhole = true},
                   true,
                   76,
                   true},
        ForgetCase{"ShortOfTheDevicesCount",
                   {.clearing = EachBlock, .blocks = 1, .listsWhole = true, .claims = 4},
                   false},
        ForgetCase{"NotCalledWhole", {.clearing = EachBlock, .blocks = 1}, false},
        ForgetCase{"Empty", {.clearing = EachBlock, .blocks = 0, .listsWhole = true}, false},
        ForgetCase{"FetchFails",
                   {.clearing = EachBlock, .blocks = 2, .failFetch = 2, .listsWhole = true},
                   false},
        ForgetCase{"Stopped",
                   {.clearing = EachBlock, .blocks = 2, .stopAfterBlock = 1, .listsWhole = true},
                   false},
        ForgetCase{"ClearFailsBeforeTheEnd",
                   {.clearing = EachBlock, .blocks = 2, .failClear = 1, .listsWhole = true},
                   false}),
    [](const ::testing::TestParamInfo<ForgetCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kl::device_common
