/*
 * Checks tag helpers that keep "{key}=value~" entries inside free text, and the elastic rule built
 * on them. recordElasticRule stores an anchor code and four distances, each being the window's
 * width or height less the control's width, height, left or top. applyElasticRule later reads
 * these back to move or size a control when the window's size changes.
 */
#include <gtest/gtest.h>

#include "app/elastic_tags.h"

using kl::app::ElasticGeometry;
using kl::app::subTagGetVar;
using kl::app::subTagPutVar;

TEST(ElasticTags, PuttingIntoAnEmptyTagGivesOneEntry) {
    QString tag;
    subTagPutVar("k", "v", tag);
    EXPECT_EQ(tag, "{k}=v~");
}

// The key is matched in any case. Its old entry is cut out wherever it sits, and the new entry,
// spelled as given, goes at the end.
TEST(ElasticTags, PuttingAnExistingKeyMovesItToTheEndAndKeepsTheRest) {
    QString tag = "note {A}=1~{B}=2~ tail";
    subTagPutVar("a", "3", tag);
    EXPECT_EQ(tag, "note {B}=2~ tail{a}=3~");
}

// Without a closing "~" the old entry runs to the end of the tag, so all of that is cut before the
// new entry is added.
TEST(ElasticTags, AnEntryWithoutItsEndDropsTheRestOfTheTagWhenReplaced) {
    QString tag = "{B}=2~{A}=1";
    subTagPutVar("A", "9", tag);
    EXPECT_EQ(tag, "{B}=2~{A}=9~");
}

TEST(ElasticTags, ReadingFindsKeysInAnyCaseAndReportsMissingOnes) {
    const QString tag = "x{!FRA}=WT~{Other}=y";
    bool found = true;
    // The seeded values show that a missing key clears the value and sets found to false. A value
    // runs to the next "~" or to the tag's end.
    QString value = "stale";
    subTagGetVar(tag, "missing", found, value);
    EXPECT_FALSE(found);
    EXPECT_EQ(value, "");
    subTagGetVar(tag, "!fra", found, value);
    EXPECT_TRUE(found);
    EXPECT_EQ(value, "WT");
    subTagGetVar(tag, "OTHER", found, value);
    EXPECT_TRUE(found);
    EXPECT_EQ(value, "y");
}

TEST(ElasticRule, RecordsTheFiveKeysInOrder) {
    QString tag = "own~";
    // Worked: 12000-3000=9000 (width less control width), 8055-450=7605 (height less control
    // height), 12000-600=11400 (width less left) and 8055-1200=6855 (height less top).
    kl::app::recordElasticRule(tag, "WD", 12000, 8055, {600, 1200, 3000, 450});
    EXPECT_EQ(tag, "own~{!FRA}=WD~{!FRWD}=9000~{!FRHD}=7605~{!FRDFR}=11400~{!FRDAB}=6855~");
}

struct ResizeCase {
    const char* name;
    const char* anchor;
    float newWidth;
    float newHeight;
    ElasticGeometry expected;
};
void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.name;
}

class ElasticResize : public ::testing::TestWithParam<ResizeCase> {};

// The window is 9000 x 6000 twips when the rule is recorded; the control sits at 600, 1200
// and is 3000 x 1500.
TEST_P(ElasticResize, AppliesTheRecordedRule) {
    const ResizeCase& c = GetParam();
    const ElasticGeometry recorded{600, 1200, 3000, 1500};
    QString tag;
    kl::app::recordElasticRule(tag, c.anchor, 9000, 6000, recorded);
    ElasticGeometry control = recorded;
    // Here the stored distances are 6000, 4500, 8400 and 4800, and the anchor letters act in any
    // case.
    ASSERT_TRUE(kl::app::applyElasticRule(tag, c.newWidth, c.newHeight, control));
    EXPECT_EQ(control.Left, c.expected.Left);
    EXPECT_EQ(control.Top, c.expected.Top);
    EXPECT_EQ(control.Width, c.expected.Width);
    EXPECT_EQ(control.Height, c.expected.Height);
}

// Height and top also lose 900. T at height 8000 gives 8000-4500-900=2600, and D at 6000 gives a
// top of 6000-4800-900=300. Width and height stop at zero, but a left may go below zero.
INSTANTIATE_TEST_SUITE_P(
    Examples, ElasticResize,
    ::testing::Values(
        ResizeCase{"WidthGrowsWithTheWindow", "W", 10000, 6000, {600, 1200, 4000, 1500}},
        ResizeCase{"RightMovesWithTheWindow", "r", 10000, 6000, {1600, 1200, 3000, 1500}},
        ResizeCase{"HeightLoses900AtOnce", "T", 9000, 6000, {600, 1200, 3000, 600}},
        ResizeCase{"HeightFollowsLessThe900", "T", 9000, 8000, {600, 1200, 3000, 2600}},
        ResizeCase{"HeightStopsAtZero", "t", 9000, 5000, {600, 1200, 3000, 0}},
        ResizeCase{"DownMoves900UpAtOnce", "D", 9000, 6000, {600, 300, 3000, 1500}},
        ResizeCase{"WidthStopsAtZero", "W", 5000, 6000, {600, 1200, 0, 1500}},
        ResizeCase{"LeftMayGoNegative", "R", 1000, 6000, {-7400, 1200, 3000, 1500}},
        ResizeCase{"MixedCodeAppliesEveryLetter", "dW", 10000, 7000, {600, 1300, 4000, 1500}},
        ResizeCase{"NoLetterKeepsEverything", "X", 20000, 20000, {600, 1200, 3000, 1500}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ElasticRule, ATagWithoutAnAnchorIsNotARule) {
    ElasticGeometry control{1, 2, 3, 4};
    // Without the "!FRA" anchor key the call fails and leaves the control as it was.
    EXPECT_FALSE(kl::app::applyElasticRule("{!FRWD}=10~", 100, 100, control));
    EXPECT_EQ(control.Width, 3);
}

TEST(ElasticRule, ALetterWhoseDistanceIsMissingKeepsItsValue) {
    ElasticGeometry control{100, 200, 300, 400};
    // An anchor whose distance keys are missing still succeeds but changes nothing.
    EXPECT_TRUE(kl::app::applyElasticRule("{!FRA}=WTRD~", 9000, 6000, control));
    EXPECT_EQ(control.Left, 100);
    EXPECT_EQ(control.Top, 200);
    EXPECT_EQ(control.Width, 300);
    EXPECT_EQ(control.Height, 400);
}
