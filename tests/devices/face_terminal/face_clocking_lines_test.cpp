// The face terminal's clocking times in the clock's zone and their lines in the export.
#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_download_fixture.h"

namespace kl::test {
namespace {

using namespace devices::face_terminal;

// The rounding rows pin 1499 ms to one second and both 1500 and 2500 ms to two, so a half second
// does not always round up. In the daylight rows the extra hour is missing at the start instant,
// present one second later, and gone again at the end instant.
TEST(UfaceLocalTime, OffsetsRoundingAndTheDaylightWindow) {
    model::TimeZoneRecord summer;
    summer.HasDaylightSaving = true;
    summer.DstStart = "01-Oct-2023";
    summer.DstEnd = "01-Apr-2024";
    // 01/10/2023 02:00:00 as milliseconds on the standard scale of an offset of 0.
    const qint64 opens = 1696125600000;
    struct Case {
        qint16 offset;
        bool daylight;
        qint64 timeMs;
        QString local;
    };
    const QList<Case> cases{
        {600, false, 0, "01/01/1970 10:00:00"},
        {-300, false, 0, "31/12/1969 19:00:00"},
        {0, false, 1499, "01/01/1970 00:00:01"},
        {0, false, 1500, "01/01/1970 00:00:02"},
        {0, false, 2500, "01/01/1970 00:00:02"},
        {0, true, opens, "01/10/2023 02:00:00"},
        {0, true, opens + 1000, "01/10/2023 03:00:01"},
        // A southern summer ends the next year: January lies inside it.
        {0, true, 1704067200000, "01/01/2024 01:00:00"},
        {0, true, 1711936800000, "01/04/2024 02:00:00"},
        // After 2038-01-19 03:14:07 UTC.
        {0, false, 2147483648000, "19/01/2038 03:14:08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeMs);
        // Rows without daylight start from a default record, and every row then sets its own
        // offset in minutes.
        model::TimeZoneRecord zone = c.daylight ? summer : model::TimeZoneRecord();
        zone.UtcOffsetMinutes = c.offset;
        FaceZoneRules rules;
        QString failure;
        ASSERT_TRUE(readFaceZoneRules(zone, rules, failure)) << failure.toStdString();
        EXPECT_EQ(faceLocalTime(rules, c.timeMs).toString("dd/MM/yyyy HH:mm:ss"), c.local);
    }
    // An end that is no date makes the whole zone unreadable, with the reason in failure.
    summer.DstEnd = "April";
    FaceZoneRules rules;
    QString failure;
    EXPECT_FALSE(readFaceZoneRules(summer, rules, failure));
    EXPECT_TRUE(failure.contains("is not a pair of dates")) << failure.toStdString();
}

TEST(UfaceTransactionLines, FieldsDirectionsStrangersAndSeparatorsInAPerson) {
    // Only the offset is set: 600 minutes in seconds, so 04:07:09 UTC shows as 14:07:09.
    const FaceZoneRules zone{.offsetSeconds = 600 * 60};
    QList<UfaceClockingRecord> records;
    // In the expected text, attendance "1" gives I, "2" gives O, "5" gives T and "6" an empty
    // field. The upper-case STRANGERBABY gives no line, while the lower-case one is kept.
    for (const auto& [person, attendance] :
         QList<QPair<QString, QString>>{{"1234", "1"},
                                        {"1234", "6"},
                                        {"STRANGERBABY", "1"},
                                        {"strangerbaby", "2"},
                                        {"407,21", "5"},
                                        {"7\r\n0001.0002,I,999", "1"}}) {
        UfaceClockingRecord record;
        record.PersonId = person;
        record.Direction = faceDirection(attendance);
        record.TimeMs = March2022;
        // The local time is worked out here per record, because the builder is handed only the
        // site code and the records.
        record.LocalTime = faceLocalTime(zone, record.TimeMs);
        records << record;
    }
    // In the expected text, each comma, carriage return and line feed inside a person becomes the
    // byte 0x1A, so a person can neither split a line nor add fields.
    EXPECT_EQ(strUface_BuildTransactionLines("0001.0002", records),
              "0001.0002,I,1234,05/03/2022,14:07:09,,,,,,\r\n"
              "0001.0002,,1234,05/03/2022,14:07:09,,,,,,\r\n"
              "0001.0002,O,strangerbaby,05/03/2022,14:07:09,,,,,,\r\n"
              "0001.0002,T,407\x1a"
              "21,05/03/2022,14:07:09,,,,,,\r\n"
              "0001.0002,I,7\x1a\x1a"
              "0001.0002\x1aI\x1a"
              "999,05/03/2022,14:07:09,,,,,,\r\n");
}

} // namespace
} // namespace kl::test
