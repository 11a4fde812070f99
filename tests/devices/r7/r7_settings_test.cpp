/*
 * Checks the R7 clock's setting requests against the simulator, and two pure helpers behind them.
 * Each fixture test starts the simulated clock, runs one setter on a fresh call, and reads what
 * reached the clock from the simulator's journal, whose last entry is the request just sent.
 */
#include <QJsonDocument>

#include "devices/r7/r7_device_settings.h"
#include "devices/r7/r7_fixture.h"

namespace kl::test {
namespace {

using namespace devices::r7;

// Adds a Sydney zone, 600 minutes ahead, with a daylight-saving window from 05-Oct-2025 to
// 05-Apr-2025.
class R7SettingsTest : public R7Test {
protected:
    R7SettingsTest() {
        model::TimeZoneRecord zone;
        zone.ZoneName = "Sydney";
        zone.HasDaylightSaving = true;
        zone.UtcOffsetMinutes = 600;
        zone.OffsetText = "GMT+10:00";
        zone.DstStart = "05-Oct-2025";
        zone.DstEnd = "05-Apr-2025";
        services.timeZones.push_back(zone);
    }

    QJsonObject lastBody() const {
        return QJsonDocument::fromJson(sim->journal().last().body).object();
    }
};

TEST(R7DaylightSaving, StartAndEndMoveToUtcByTheStandardOffset) {
    struct Case {
        qint16 offset;
        QDate start, end;
        QString startText, endText;
    };
    // Each instant is the local hour minus the standard offset: 2025-10-05 at 02:00 with +600
    // minutes gives 2025-10-04T16:00:00, and -300 moves 02:00 forward to 07:00; the last case
    // crosses a year and lands on 29 February 2024.
    const QList<Case> cases{
        {600, {2025, 10, 5}, {2025, 4, 5}, "2025-10-04T16:00:00", "2025-04-04T17:00:00"},
        {570, {2025, 10, 5}, {2025, 4, 5}, "2025-10-04T16:30:00", "2025-04-04T17:30:00"},
        {720, {2025, 10, 28}, {2025, 4, 5}, "2025-10-27T14:00:00", "2025-04-04T15:00:00"},
        {-300, {2025, 3, 9}, {2025, 11, 2}, "2025-03-09T07:00:00", "2025-11-02T08:00:00"},
        {0, {2025, 3, 30}, {2025, 10, 26}, "2025-03-30T02:00:00", "2025-10-26T03:00:00"},
        {600, {2025, 1, 1}, {2024, 3, 1}, "2024-12-31T16:00:00", "2024-02-29T17:00:00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(dstInstantText(c.start, 2, c.offset), c.startText) << c.offset;
        EXPECT_EQ(dstInstantText(c.end, 3, c.offset), c.endText) << c.offset;
    }
}

TEST(R7RelayDuration, ReadsTheLeadingNumberAndRoundsHalfToEven) {
    // Text after the leading number is ignored, and text with no number reads as 0 yet still
    // succeeds.
    const QList<QPair<QString, qint32>> cases{{"03", 3},  {"10", 10}, {"2.5", 2}, {"3.5", 4},
                                              {"7 s", 7}, {"abc", 0}, {"", 0},    {"1e1", 10}};
    for (const auto& [text, seconds] : cases) {
        qint32 read = -1;
        ASSERT_TRUE(relayDurationSeconds(text, read)) << text.toStdString();
        EXPECT_EQ(read, seconds) << text.toStdString();
    }
    // Three billion exceeds qint32, so the read fails.
    qint32 read = 0;
    EXPECT_FALSE(relayDurationSeconds("3000000000", read));
}

TEST_F(R7SettingsTest, TimeGoesInUtcWithTheZoneAndOnlyTheAuthorizationHeader) {
    platform::Clock::pin(QDateTime(QDate(2025, 5, 1), QTime(3, 4, 5), Qt::UTC));
    ASSERT_NO_FATAL_FAILURE(startClock());
    R7Call set = call();
    ASSERT_TRUE(blnR7SetDateTime(set)) << set.resultText.toStdString();
    EXPECT_EQ(set.resultText, "Set Time and date 2025-05-01T03:04:05 GMT+10:00 (UTC)");
    const R7Request request = sim->journal().last();
    EXPECT_EQ(request.path, "/API/Time");
    EXPECT_EQ(lastBody(),
              (QJsonObject{{"DateTimeUTC", "2025-05-01T03:04:05"}, {"TimeZone", "UTC+10:00"}}));
    // The body goes as indented JSON with CRLF line ends.
    EXPECT_TRUE(request.body.contains("\r\n")) << "indented";
    // Names are compared in order, so any extra or reordered header fails.
    QStringList names;
    for (const auto& header : request.headers)
        names << header.first;
    EXPECT_EQ(names, QStringList({"Host", "Authorization", "Content-Length"}));
}

TEST_F(R7SettingsTest, DaylightSavingSendsTheZonesWindowOrZeros) {
    ASSERT_NO_FATAL_FAILURE(startClock());
    R7Call set = call();
    ASSERT_TRUE(blnR7SetDaylightSavings(set));
    EXPECT_EQ(set.resultText, " Day light saving has been set.");
    EXPECT_EQ(lastBody(), (QJsonObject{{"StartDST", "2025-10-04T16:00:00"},
                                       {"EndDST", "2025-04-04T17:00:00"}}));
    // With daylight saving off, both instants go as all-zero timestamps rather than being left
    // out.
    services.timeZones[0].HasDaylightSaving = false;
    ASSERT_TRUE(blnR7SetDaylightSavings(set));
    EXPECT_EQ(lastBody(), (QJsonObject{{"StartDST", "0000-00-00T00:00:00"},
                                       {"EndDST", "0000-00-00T00:00:00"}}));
    // Index 4 names no zone the test added, and the call fails before any request, as the
    // unchanged journal size shows.
    clock.TimeZoneIndex = 4;
    R7Call unknownZone = call();
    const qsizetype before = sim->journal().size();
    EXPECT_FALSE(blnR7SetDaylightSavings(unknownZone));
    EXPECT_EQ(sim->journal().size(), before);
}

TEST_F(R7SettingsTest, SettingsPostsSucceedOnlyOn200WithJson) {
    // The 401, though its body is JSON, is set by "from" and "times" to meet only the model post,
    // so a JSON body alone does not make a post succeed.
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"faults", QJsonObject{{"POST /API/Model", QJsonObject{{"status", 401},
                                                                {"body", "{}"},
                                                                {"reason", "Unauthorized"},
                                                                {"from", 3},
                                                                {"times", 1}}}}}}));
    // Empty dealer text is still sent, as empty strings.
    r7Model.DealerName = "";
    r7Model.DealerSlogan = "";
    R7Call set = call();
    ASSERT_TRUE(blnR7SetDealer(set));
    EXPECT_EQ(set.resultText, "Set model OK");
    EXPECT_EQ(lastBody(), (QJsonObject{{"Dealer", ""}, {"Slogan", ""}}));
    ASSERT_TRUE(blnR7SetDDMM_Access(set, true));
    EXPECT_EQ(set.resultText, "Set access OK");
    EXPECT_FALSE(blnR7SetModel(set, "R7-KP"));
    EXPECT_TRUE(set.resultText.contains("401 Unauthorized")) << set.resultText.toStdString();
}

} // namespace
} // namespace kl::test
