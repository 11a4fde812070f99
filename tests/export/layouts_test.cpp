/*
 * Tests the line layouts that turn one comma-separated clocking line into a payroll record, or
 * refuse it and log why. The parameterised table runs each case through `layOutLine` with a fresh
 * `LayoutContext` and checks either the exact bytes written or a refusal plus a log entry. Other
 * tests check the reason left in `context.refusal`, the exact log texts, and that
 * `appendTextAsItCame` agrees byte for byte with `layOutText` whenever it takes a whole text.
 * `RiteqV2Test` loads Employee.txt, then the employee mapping, then rebuilds the card index, in
 * that order, so that lookups see the mapped site and payroll ID.
 */
#include <gtest/gtest.h>

#include <optional>

#include "export/adp_layout.h"
#include "export/clocking_time.h"
#include "export/delimited_layouts.h"
#include "export/employee_mapping.h"
#include "export/fixed_layouts.h"
#include "export/line_reading.h"
#include "export/riteq_layouts.h"
#include "export_fixture.h"
#include "model/employee_record.h"
#include "settings/employee_file.h"
#include "support/planted_files.h"

using namespace kl::exporting;

namespace {

// One clocking line through one layout; nullopt when the layout did not write it.
struct LayoutCase {
    // Used only as the parameter's name; it must be unique across the table and made of letters,
    // digits or underscores, because gtest builds each test's name from it.
    const char* name;
    LineLayout layout;
    // The raw clocking line as the layout receives it, with no line end.
    QByteArray line;
    // When empty, the case expects a refusal and a non-empty log; otherwise it expects exactly
    // these bytes.
    std::optional<QByteArray> written;
    // Copied into `context.notesEnabled`; only the TXT cases set it, and there it decides whether
    // the twelfth field, the note, is written.
    bool notes = false;
};

// gtest calls this to print a parameter in failure messages; printing only the name avoids dumping
// the raw bytes of the line.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// A TXT line of `length` characters whose last field is padding.
QByteArray txtLineOfLength(qsizetype length) {
    // Eleven fields, the last left empty for the padding; `start` is 39 bytes, so `length` must be
    // at least 39. For 250, 211 'x' bytes are appended.
    const QByteArray start = "0001.0002,I,1,05/03/2024,08:30:00,,,,,,";
    return start + QByteArray(length - start.size(), 'x');
}

// The expected AMANO record for card 1234 at 08:30 on 5 March 2024: a leading byte, the digits
// with the date and time run together, 10 spaces, the card, 36 spaces, a closing byte and a
// carriage return. The three-character card case keeps the same spacing, so the record is one byte
// shorter.
const QByteArray Amano0830Card1234 = QByteArray("\x02"
                                                "21202403050830") +
                                     QByteArray(10, ' ') + "1234" + QByteArray(36, ' ') + "\x17\r";

// Worked examples the table pins down: a date before 2005 comes back ten years later (05/03/2004
// to 05/03/2014), so 29/02/2004 becomes 28/02/2014 in TXT and is refused by PayGlobal. Drake
// writes clock 0002 as 002, reads lowercase f as in, and turns in with a job into t. RITEQ takes
// the site from the clock reference (0012 to 12) and maps job 1, 3, 4 and 12 to SW, EB, EW and SB,
// refusing cards over five characters.
const LayoutCase LayoutCases[] = {
    // Delimited formats.
    {"TxtNotesOff", txtLine, "0001.0002,I,1234,05/03/2004,08:30:00,,,,,,,late bus",
     "0001.0002,I,1234,05/03/2014,08:30:00,,,,,,"},
    {"TxtNotesOn", txtLine, "0001.0002,I,1234,05/03/2004,08:30:00,,,,,,,late bus",
     "0001.0002,I,1234,05/03/2014,08:30:00,,,,,,,late bus", true},
    {"TxtFourteenFieldsNotesOff", txtLine, "0001.0002,I,1,05/03/2024,08:30:00,a,b,c,d,e,f,n,x,y",
     "0001.0002,I,1,05/03/2024,08:30:00,a,b,c,d,e,f"},
    {"TxtFourteenFieldsNotesOn", txtLine, "0001.0002,I,1,05/03/2024,08:30:00,a,b,c,d,e,f,n,x,y",
     "0001.0002,I,1,05/03/2024,08:30:00,a,b,c,d,e,f,n", true},
    {"TxtShortClockReferencePasses", txtLine, "1.2,I,1,05/03/2024,08:30:00,,,,,,",
     "1.2,I,1,05/03/2024,08:30:00,,,,,,"},
    {"TxtLeapDayMovesToTheTwentyEighth", txtLine, "0001.0002,I,1,29/02/2004,08:30:00,,,,,,",
     "0001.0002,I,1,28/02/2014,08:30:00,,,,,,"},
    {"TxtShortDateBefore2005IsPadded", txtLine, "0001.0002,I,1,4/7/2003,08:30:00,,,,,,",
     "0001.0002,I,1,04/07/2013,08:30:00,,,,,,"},
    {"TxtDateFrom2005StaysAsItCame", txtLine, "0001.0002,I,1,4/7/2005,08:30:00,,,,,,",
     "0001.0002,I,1,4/7/2005,08:30:00,,,,,,"},
    {"TxtTwoCharacterDirectionRefused", txtLine, "0001.0002,IN,1,05/03/2024,08:30:00,,,,,,",
     std::nullopt},
    {"TxtNineFieldsRefused", txtLine, "0001.0002,I,1,05/03/2024,08:30:00,,,,", std::nullopt},
    {"TxtLine251CharactersRefused", txtLine, txtLineOfLength(251), std::nullopt},
    {"TxtLine250CharactersPasses", txtLine, txtLineOfLength(250), txtLineOfLength(250)},
    {"ShiftharborRefusesShortClockReference", shiftharborLine, "1.2,I,1,05/03/2024,08:30:00,,,,,,",
     std::nullopt},
    {"ShiftharborRefusesLetters", shiftharborLine, "ABCD.EFGH,I,1,05/03/2024,08:30:00,,,,,,",
     std::nullopt},
    {"ShiftharborWritesAddress", shiftharborLine, "0001.0002,I,1,05/03/2024,08:30:00,,,,,,",
     "0001.0002,I,1,05/03/2024,08:30:00,,,,,,"},
    {"AscenderWritesTwelveFields", ascenderLine,
     "0001.0002,I,1234,05/03/2004,08:30:00,,,,,,,late bus",
     "0001.0002,I,1234,05/03/2014,08:30:00,,,,,,,late bus"},
    {"ByNameFrontDoor", byNameLine, "0001.0002,O,77,31/01/2024,17:02:10,,,,,,",
     "Front Door,O,77,31/01/2024,17:02:10,,,,,,"},
    // The cloud's twelfth field, its notes, is taken and left out.
    {"ByNameTakesTwelveFields", byNameLine, "0001.0002,I,1234,05/03/2004,08:30:00,,,,,,,late bus",
     "Front Door,I,1234,05/03/2014,08:30:00,,,,,,"},
    {"ByNameRefusesShortClockReference", byNameLine, "1.2,O,77,31/01/2024,17:02:10,,,,,,",
     std::nullopt},
    // Fixed layouts.
    {"PayGlobal", payGlobalLine, "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,",
     "0001.0002   00000001234 2024-03-05T08:30:00"},
    {"PayGlobalLeadingZeroCard", payGlobalLine, "0001.0002,I,000123,05/03/2024,08:30:00",
     "0001.0002   00000000123 2024-03-05T08:30:00"},
    {"PayGlobalLetterCard", payGlobalLine, "0001.0002,I,AB12,05/03/2024,08:30:00",
     "0001.0002   AB12 2024-03-05T08:30:00"},
    {"PayGlobalLongCardKeepsDigits", payGlobalLine, "0001.0002,I,123456789012,05/03/2024,08:30:00",
     "0001.0002   123456789012 2024-03-05T08:30:00"},
    {"PayGlobalOneDigitHourIsTheHour", payGlobalLine, "0001.0002,I,1234,05/03/2024,8:30:00",
     "0001.0002   00000001234 2024-03-05T08:30:00"},
    {"PayGlobalYearNumberRule", payGlobalLine, "0001.0002,I,1234,15/03/1999,08:30:00",
     "0001.0002   00000001234 2009-03-15T08:30:00"},
    {"PayGlobalRefusesImpossibleLeapDay", payGlobalLine, "0001.0002,I,1234,29/02/2004,08:30:00",
     std::nullopt},
    {"PayrollMetrics", payrollMetricsLine, "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,",
     "1234,2024-03-05 08:30:00"},
    {"PayrollMetricsArchiveExample", payrollMetricsLine,
     "0001.0001,I,40721,31/01/2024,08:30:00,,,,,,", "40721,2024-01-31 08:30:00"},
    {"KronosExport", kronosExportLine, "0001.0002,I,1234,05/03/2024,08:30:00,CC12,,,,,",
     "1234,5/03/2024,8:30,CC12"},
    {"KronosExportOneDigitHour", kronosExportLine, "0001.0002,I,1234,05/03/2024,8:30:00,,,,,,",
     "1234,5/03/2024,8:30,"},
    {"KronosExportOneDigitMinute", kronosExportLine, "0001.0002,I,1234,05/03/2024,08:5:00,,,,,,",
     "1234,5/03/2024,8:05,"},
    {"KronosRefusesThirteenFields", kronosExportLine,
     "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,,n,x", std::nullopt},
    {"KronosRefusesLettersInMinute", kronosExportLine, "0001.0002,I,1234,05/03/2024,08:xx:00,,,,,,",
     std::nullopt},
    {"KronosRefusesNineFields", kronosArchiveLine, "0001.0002,I,1234,05/03/2024,08:30:00,,,,",
     std::nullopt},
    {"KronosRefusesTimeWithoutSeconds", kronosArchiveLine,
     "0001.0002,I,1234,05/03/2024,08:30,,,,,,", std::nullopt},
    {"KronosArchive", kronosArchiveLine, "0001.0001,I,40721,05/01/2024,08:30:00,CC,J7,,,,",
     "40721,5/01/2024,08:30,J7"},
    {"Amano", amanoLine, "0001.0002,I,1234,05/03/2024,08:30:00,,,,,,", Amano0830Card1234},
    {"AmanoThreeCharacterCard", amanoLine, "0001.0002,I,123,05/03/2024,08:30:00",
     QByteArray("\x02"
                "21202403050830") +
         QByteArray(10, ' ') + "123" + QByteArray(36, ' ') + "\x17\r"},
    {"DrakeOut", drakeLine, "0001.0002,O,1234,05/03/2024,17:45:00,,,,,,",
     "o,1745,05/03/2024,1234,002,,0,,,,,,,0,,,,"},
    {"DrakeArchiveExample", drakeLine, "0001.0001,I,40721,31/01/2024,08:30:00,,,,,,",
     "i,0830,31/01/2024,40721,001,,0,,,,,,,0,,,,"},
    {"DrakeLowercaseFIsIn", drakeLine, "0001.0002,f,1,05/03/2024,17:45:00,,J2",
     "i,1745,05/03/2024,1,002,,0,J2,,,,,,0,,,,"},
    {"DrakeInWithJobIsTransfer", drakeLine, "0001.0002,I,1,05/03/2024,17:45:00,D1,J2",
     "t,1745,05/03/2024,1,002,,0,J2,,,,,,0,,,,"},
    {"DrakeNoDirectionWithJobIsTransfer", drakeLine, "0001.0002,,1,05/03/2024,17:45:00,D1,",
     "t,1745,05/03/2024,1,002,,0,,,,,,,0,,,,"},
    {"DrakeYearNumberRule", drakeLine, "0001.0002,O,1,15/03/1999,17:45:00,,",
     "o,1745,15/03/2009,1,002,,0,,,,,,,0,,,,"},
    // RITEQ.
    {"Riteq", riteqLine, "0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,",
     "1,1234,SW,20240305083000,,,,"},
    {"RiteqArchiveExample", riteqLine, "0001.0001,I,40721,31/01/2024,08:30:00,,1,,,,",
     "1,40721,SW,20240131083000,,,,"},
    {"RiteqJobTwelveIsSB", riteqLine, "0012.0003,I,1234,05/03/2024,08:30:00,,12,,,,",
     "12,1234,SB,20240305083000,,,,"},
    {"RiteqFiveCharacterCardPasses", riteqLine, "0001.0002,I,12345,05/03/2024,08:30:00,,4,,,,",
     "1,12345,EW,20240305083000,,,,"},
    {"RiteqSixCharacterCardRefused", riteqLine, "0001.0002,I,123456,05/03/2024,08:30:00,,1,,,,",
     std::nullopt},
    {"RiteqYearNumberRule", riteqLine, "0001.0002,I,1234,15/03/1999,08:30:00,,3,,,,",
     "1,1234,EB,20090315083000,,,,"},
};

// `line` through `layout`; `written` gets what the layout appended.
LineVerdict layOutLine(LineLayout layout, const QByteArray& line, LayoutContext& context,
                       QByteArray& written) {
    // A fresh buffer for each call, so `written` holds only what this line produced.
    RecordBuffer out(0);
    const LineVerdict verdict = layout(ClockingLine(line), context, out);
    // Copied even on refusal, so a caller can check that nothing was left behind.
    written = out.bytes().toByteArray();
    return verdict;
}

// `ExportFixture` supplies `app.log` and `logTexts()`; the parameter interface adds `GetParam()`
// for the table cases.
class LayoutTest : public kl::test::ExportFixture,
                   public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, WritesTheRecordOrRefusesTheLine) {
    const LayoutCase& c = GetParam();
    // Built on the fixture's log, so refusals land where `logTexts()` reads them.
    LayoutContext context(app.log);
    context.notesEnabled = c.notes;
    // `byNameLine` writes this name in place of the clock reference, for example 0001.0002 becomes
    // Front Door.
    context.clockName = FieldReplacement("Front Door");
    QByteArray out;
    const LineVerdict verdict = layOutLine(c.layout, c.line, context, out);
    if (c.written) {
        EXPECT_EQ(verdict, LineVerdict::Written);
        EXPECT_EQ(out, *c.written);
    } else {
        EXPECT_EQ(verdict, LineVerdict::Refused);
        // A refusal must always leave something in the log; the exact wording is checked in
        // `RefusedLinesLogTheFormatsOwnTexts`.
        EXPECT_FALSE(logTexts().isEmpty());
    }
}

// Names each instance after its case, e.g.
// Formats/LayoutTest.WritesTheRecordOrRefusesTheLine/TxtNotesOn.
INSTANTIATE_TEST_SUITE_P(Formats, LayoutTest, ::testing::ValuesIn(LayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A layout that reads fields unchecked refuses a line that lacks them, or whose date or time is
// none, and says why: such a line is kept aside like any other the layout cannot write.
TEST_F(LayoutTest, LayoutsRefuseWhatTheyCannotReadAndSayWhy) {
    // Each entry is a line one layout cannot read and the reason it must leave in
    // `context.refusal`, for example 31/02/2024 gives `NoValidDate`, 25:00:00 gives `NoTimeOfDay`,
    // and 08:30:60 is out of range for KRONOS.
    const struct {
        LineLayout layout;
        QByteArray line;
        QLatin1StringView reason;
    } cases[] = {
        {ascenderLine, "0001.0002,I,1234,05/03/2024", TooFewFields},
        {payGlobalLine, "0001.0002,I,1234,05/03/2024", TooFewFields},
        {payrollMetricsLine, "0001.0002,I,1234,05/03/2024", TooFewFields},
        {amanoLine, "0001.0002,I,1234,05/03/2024", TooFewFields},
        {drakeLine, "0001.0002,I,1234,05/03/2024,08:30:00,", TooFewFields},
        {riteqLine, "0001.0002,I,1234,05/03/2024,08:30:00,", TooFewFields},
        {riteqV2Line, "0001.0002,I,1234,05/03/2024,08:30:00,", TooFewFields},
        {plainArchiveLine, "0001.0002,I,1234", TooFewFields},
        {plainArchiveLine, "0001.0002,I,1234,31/02/2024,08:30:00", NoValidDate},
        {payGlobalLine, "0001.0002,I,1234,31/02/2024,08:30:00", NoValidDate},
        {payGlobalLine, "0001.0002,I,1234,05/03/2024,", NoTime},
        {amanoLine, "0001.0002,I,1234,05/03/2024,25:00:00", NoTimeOfDay},
        {riteqLine, "0A01.0002,I,1234,05/03/2024,08:30:00,,1",
         QLatin1StringView("site number is not a number")},
        {adpEventLine, "0001.0002,I,1234,05/03/2024", TooFewFields},
        {adpEventLine, "0001.0002,I,1234,05/03/2024,8h30", TimeNotHoursAndMinutes},
        {kronosExportLine, "0001.0002,I,1234,05/03/2024,08:30:60,,,,,,", NoTimeOfDay},
        {txtLine, "0001.0002,I,1234,05/03/2024,25:30:00,,,,,,", NoTimeOfDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // A new context for each case, so a reason left by an earlier refusal cannot satisfy this
        // case's check.
        LayoutContext context(app.log);
        QByteArray out;
        EXPECT_EQ(layOutLine(c.layout, c.line, context, out), LineVerdict::Refused);
        EXPECT_EQ(context.refusal, c.reason);
    }
}

// A quote or control character harms only a file that writes its field: each layout refuses
// it in a field it reads and writes the line when it lies in a field it never reads.
TEST_F(LayoutTest, AQuoteOrControlCharacterIsRefusedOnlyInAFieldTheLayoutReads) {
    // `refused` puts a quote or control character into a field the layout reads; `written` moves
    // it to a field the layout skips, such as a TXT note with notes off or a KRONOS field past
    // those it writes.
    const struct {
        const char* name;
        LineLayout layout;
        QByteArray refused;
        QByteArray written;
    } cases[] = {
        {"TXT", txtLine, "0001.0002,I,1234,05/03/2024,08:30:00,D\"3,1,,,,",
         "0001.0002,I,1234,05/03/2024,08:30:00,D,1,,,,,late \"bus\""},
        {"KRONOS", kronosExportLine, "0001.0002,I,1234,05/03/2024,08:30:00,D\"3,1,,,,",
         "0001.0002,I,1234,05/03/2024,08:30:00,D,1\",,,,"},
        {"KRONOS archive", kronosArchiveLine, "0001.0002,I,1234,05/03/2024,08:30:00,D,1\",,,,",
         "0001.0002,I,1234,05/03/2024,08:30:00,D\"3,1,,,,"},
        {"PayGlobal", payGlobalLine, "0001.0002,I,12\"34,05/03/2024,08:30:00,D,1,,,,",
         "0001.0002,I,1234,05/03/2024,08:30:00,Dock\n3,1,,,,"},
        {"Payroll Metrics", payrollMetricsLine, "0001.0002,I,1234,05/03/2024,08:30\x01:00,D,1,,,,",
         "0001.0002,I,1234,05/03/2024,08:30:00,D\"3,1,,,,"},
        {"AMANO", amanoLine, "0001.000\"2,I,1234,05/03/2024,08:30:00,D,1,,,,",
         "0001.0002,I,1234,05/03/2024,08:30:00,D\"3,1,,,,"},
        {"Drake v1", drakeLine, "0001.0002,I,1234,05/03/2024,08:30:00,D,\"1,,,,",
         "0001.0002,I\",1234,05/03/2024,08:30:00,D\"3,1,,,,"},
        {"ADP", adpEventLine, "0001.0002,I,12\"34,05/03/2024,08:30:00,D,1,,,,",
         "0001.0002,I,1234,05/03/2024,08:30:00,D\"3,1,,,,"},
        {"RITEQ", riteqLine, "0001.0002,I,1234,05/03/2024,08:30:00,D,\"1,,,,",
         "0001.0002,I,1234,05/03/2024,08:30:00,D\"3,1,,,,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One context serves both calls, so the second call also shows that an earlier refusal
        // does not stop the next line being written.
        LayoutContext context(app.log);
        QByteArray out;
        EXPECT_EQ(layOutLine(c.layout, c.refused, context, out), LineVerdict::Refused);
        EXPECT_EQ(context.refusal, UnsafeCharacter);
        EXPECT_EQ(layOutLine(c.layout, c.written, context, out), LineVerdict::Written);
        // Only a non-empty record is required here; the exact bytes are checked in the
        // parameterised table.
        EXPECT_FALSE(out.isEmpty());
    }
}

// Messages from every case pile up in the one fixture log, so the final comparison checks their
// exact wording and their order together.
TEST_F(LayoutTest, RefusedLinesLogTheFormatsOwnTexts) {
    const struct {
        LineLayout layout;
        QByteArray line;
        QStringList logged;
    } cases[] = {
        {txtLine, "0001.0002,IN,1,05/03/2024,08:30:00,,,,,,", {"Pruning bad transaction"}},
        {kronosExportLine, "0001.0002,I,1,05/03/2024,08:30,,,,,,", {"Pruning bad transaction"}},
        {payGlobalLine,
         "0001.0002,I,1234,29/02/2004,08:30:00",
         {"Pruning bad transaction - 0001.0002,I,1234,29/02/2004,08:30:00"}},
        {riteqLine,
         "0001.0002,I,123456,05/03/2024,08:30:00,,1",
         {"Problem with User ID 123456 too long (Max 5 digits required)",
          "Problem record skipped 0001.0002,I,123456,05/03/2024,08:30:00,,1"}},
        {riteqLine,
         "0001.0002,I,1234,05/03/2024,08:30:00,,5",
         {"Problem Unknown Job Code 5",
          "Problem record skipped 0001.0002,I,1234,05/03/2024,08:30:00,,5"}},
        {riteqLine,
         "0001.0002,I,1234,05/03/2024,08:30:00,,",
         {"Problem no Job Code ", "Problem record skipped 0001.0002,I,1234,05/03/2024,08:30:00,,"}},
        {riteqLine,
         "1.2,I,1234,05/03/2024,08:30:00,,1",
         {"Problem with Site.Clock 1.2",
          "Problem record skipped 1.2,I,1234,05/03/2024,08:30:00,,1"}},
    };
    // Built in the same order as the cases run. A RITEQ refusal adds two lines, the problem and
    // then "Problem record skipped" with the line, while the others add one.
    QStringList expected;
    for (const auto& c : cases) {
        LayoutContext context(app.log);
        QByteArray out;
        EXPECT_EQ(layOutLine(c.layout, c.line, context, out), LineVerdict::Refused)
            << c.line.toStdString();
        expected += c.logged;
    }
    EXPECT_EQ(logTexts(), expected);
}

// A comma inside the clock name would split the written field in two, so the line is refused and
// logged, not written with an extra field.
TEST_F(LayoutTest, ClockNameWithACommaIsRefusedRatherThanAddingAField) {
    LayoutContext context(app.log);
    context.clockName = FieldReplacement("Front, Door");
    QByteArray out;
    EXPECT_EQ(layOutLine(byNameLine, "0001.0002,O,77,31/01/2024,17:02:10,,,,,,", context, out),
              LineVerdict::Refused);
    // The format's own text, followed by the whole refused line.
    EXPECT_EQ(logTexts(), QStringList({"Pruning bad transaction - "
                                       "0001.0002,O,77,31/01/2024,17:02:10,,,,,,"}));
}

// A layout takes a whole text as it stands only when its line by line records would be exactly
// that text; every other text is laid out line by line.
TEST_F(LayoutTest, ATextIsTakenWholeOnlyWhenItIsTheLayoutsRecords) {
    // `plain` has eleven fields and `withNote` twelve, the last being the note.
    const QByteArray plain = "0001.0002,I,1,05/03/2024,08:30:00,,,,,,";
    const QByteArray withNote = "0001.0002,I,1,05/03/2024,08:30:00,,,,,,,late bus";
    // `whole` says whether the text may be taken as it stands. Any line the layout would change or
    // refuse, a missing final CRLF, a blank line or a lone carriage return means the text must be
    // laid out line by line instead. An empty text counts as whole.
    const struct {
        const char* name;
        LineLayout layout;
        WritesAsItCame asItCame;
        bool notes;
        QByteArray text;
        bool whole;
    } cases[] = {
        {"ArchivePlainLines", plainArchiveLine, plainArchiveLineAsItCame, false,
         plain + "\r\n" + withNote + "\r\n", true},
        {"ArchiveEmpty", plainArchiveLine, plainArchiveLineAsItCame, false, "", true},
        {"ArchiveLastLineWithoutItsEnd", plainArchiveLine, plainArchiveLineAsItCame, false,
         plain + "\r\n" + plain, false},
        {"ArchiveBlankLine", plainArchiveLine, plainArchiveLineAsItCame, false,
         plain + "\r\n  \r\n" + plain + "\r\n", false},
        {"ArchiveDateBefore2005", plainArchiveLine, plainArchiveLineAsItCame, false,
         plain + "\r\n0001.0002,I,1,05/03/2004,08:30:00\r\n", false},
        {"ArchiveInvalidDate", plainArchiveLine, plainArchiveLineAsItCame, false,
         plain + "\r\n0001.0002,I,1,31/02/2024,08:30:00\r\n", false},
        {"ArchiveNoDateField", plainArchiveLine, plainArchiveLineAsItCame, false,
         plain + "\r\n0001.0002,I,1\r\n", false},
        {"ArchiveQuote", plainArchiveLine, plainArchiveLineAsItCame, false,
         plain + "\r\n0001.0002,I,\"1,05/03/2024,08:30:00\r\n", false},
        {"ArchiveLoneCarriageReturn", plainArchiveLine, plainArchiveLineAsItCame, false,
         plain + "\r\n0001.0002,I,1\r2,05/03/2024,08:30:00\r\n", false},
        {"TxtPlainLines", txtLine, txtLineAsItCame, false, plain + "\r\n" + plain + "\r\n", true},
        {"TxtNoteWithNotesOff", txtLine, txtLineAsItCame, false, plain + "\r\n" + withNote + "\r\n",
         false},
        {"TxtNoteWithNotesOn", txtLine, txtLineAsItCame, true, plain + "\r\n" + withNote + "\r\n",
         true},
        {"TxtFieldPastTheNotes", txtLine, txtLineAsItCame, true,
         plain + "\r\n" + withNote + ",x\r\n", false},
        {"TxtDateBefore2005", txtLine, txtLineAsItCame, false,
         plain + "\r\n0001.0002,I,1,05/03/2004,08:30:00,,,,,,\r\n", false},
        {"TxtTooFewFields", txtLine, txtLineAsItCame, false,
         plain + "\r\n0001.0002,I,1,05/03/2024,08:30:00\r\n", false},
        {"TxtNoSuchDate", txtLine, txtLineAsItCame, false,
         plain + "\r\n0001.0002,I,1,29/02/2023,08:30:00,,,,,,\r\n", false},
        {"TxtNoSuchTime", txtLine, txtLineAsItCame, false,
         plain + "\r\n0001.0002,I,1,05/03/2024,24:00:00,,,,,,\r\n", false},
        {"TxtQuoteInANoteNotWritten", txtLine, txtLineAsItCame, false,
         plain + "\r\n" + plain + ",\"late\r\n", false},
        {"TxtLastLineWithoutItsEnd", txtLine, txtLineAsItCame, false, plain + "\r\n" + plain,
         false},
    };
    // Each case runs the whole-text shortcut, then the line-by-line layout of the same text, and
    // compares the two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClockingText text(c.text);
        LayoutContext context(app.log);
        context.notesEnabled = c.notes;
        RecordBuffer whole(0);
        qsizetype wholeWritten = 0;
        // ASSERT stops the whole test at the first disagreement, since the checks below assume the
        // shortcut's verdict.
        ASSERT_EQ(appendTextAsItCame(text, c.asItCame, context, whole, wholeWritten), c.whole);
        if (!c.whole) {
            // A text not taken whole must leave the buffer and the written count untouched, so the
            // line-by-line pass can start from nothing.
            EXPECT_EQ(whole.size(), 0);
            EXPECT_EQ(wholeWritten, 0);
            continue;
        }
        RecordBuffer byLine(0);
        qsizetype byLineWritten = 0;
        layOutText(text, c.layout, context, byLine, byLineWritten);
        // Bytes and count must both match: the shortcut is allowed only where it cannot change the
        // output.
        EXPECT_EQ(whole.bytes(), byLine.bytes());
        EXPECT_EQ(wholeWritten, byLineWritten);
    }
}

// Employee.txt holds card 1234 twice, at positions 1 and 3, to show that the mapping reaches only
// the first employee with that card.
class RiteqV2Test : public kl::test::ExportFixture {
protected:
    RiteqV2Test() {
        writeEmployees({"ABC", "1234", "555", "1234"});
        // `index` is declared before `context`, so it already exists here; it stays empty until
        // `loadMapping` builds it.
        context.employees = &index;
    }

    // Loads Employee.txt and, when `mapping` is given, employee_mapping.txt with it.
    bool loadMapping(const std::optional<QByteArray>& mapping,
                     const QString& fileName = "employee_mapping.txt") {
        // With no mapping given, no file is written, which is how the missing-file and
        // planted-file tests run.
        if (mapping)
            folder.writeFile("data/" + fileName, *mapping);
        // The employee file must be loaded before the mapping, because the mapping writes into
        // `app.EmployeeTable`.
        EXPECT_TRUE(kl::settings::blnGetEmployeeFile(app));
        const bool loaded = blnGetRiteqEmployeeMappingDetails(app, mappingFailure);
        // Rebuilt after the mapping so that card lookups see each employee's mapped site and
        // payroll ID.
        index.build(app.EmployeeTable);
        return loaded;
    }
    // Ignores the verdict; an empty result means the line was refused.
    QByteArray layOut(const QByteArray& line) {
        QByteArray out;
        layOutLine(riteqV2Line, line, context, out);
        return out;
    }

    // Used by `riteqV2Line` through `context.employees` to find the employee for a card.
    kl::model::EmployeeCardIndex index;
    LayoutContext context{app.log};
    QString mappingFailure;
};

TEST_F(RiteqV2Test, WritesTheMappedSiteAndPayrollId) {
    // A mapping line is card, payroll ID, site; the record puts the site first and the payroll ID
    // second.
    ASSERT_TRUE(loadMapping("1234,P77,SYD\r\n"));
    EXPECT_EQ(layOut("0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,"),
              "SYD,P77,SW,20240305083000,,,,");
}

// Employee 0 (ABC) has no mapping, and employee 3 shares card 1234 with employee 1, but only
// employee 1 receives SYD and P77.
TEST_F(RiteqV2Test, TheMappingReplacesEveryEmployeesMaskAndServesTheFirstOfACardOnly) {
    ASSERT_TRUE(loadMapping("1234,P77,SYD\r\n"));
    const std::vector<kl::model::EmployeeRecord>& employees = app.EmployeeTable;
    ASSERT_EQ(employees.size(), 4u);
    EXPECT_EQ(employees[0].SiteClockMask, "");
    EXPECT_EQ(employees[1].SiteClockMask, "SYD");
    EXPECT_EQ(employees[1].PayrollId, "P77");
    EXPECT_EQ(employees[3].SiteClockMask, "");
    EXPECT_EQ(employees[3].PayrollId, "");
}

// Card 555 is a known employee without a mapping, so it is written with two empty leading fields;
// card 999 is not in Employee.txt, so its line is skipped and logged.
TEST_F(RiteqV2Test, AnEmployeeWithoutMappingHasEmptyFirstFieldsAndAStrangerIsSkipped) {
    ASSERT_TRUE(loadMapping("1234,P77,SYD\r\n"));
    EXPECT_EQ(layOut("0001.0002,I,555,05/03/2024,08:30:00,,2,,,,"), ",,SB,20240305083000,,,,");
    EXPECT_EQ(layOut("0001.0002,I,999,05/03/2024,08:30:00,,2,,,,"), "");
    EXPECT_EQ(logTexts(),
              QStringList({"Problem record skipped 0001.0002,I,999,05/03/2024,08:30:00,,2,,,,"}));
}

// The mapping moves hours between payroll IDs, so only the user's own file is read: a link
// (which would put a private file's text into the export), another user's copy, a pipe and a
// folder are refused at once, named, and no line takes anything from them.
TEST_F(RiteqV2Test, AMappingThatIsNotTheUsersOwnFileIsRefused) {
    // Each planted kind puts a different non-regular or foreign file at the mapping's path, with a
    // target holding 1234,THEIRS,SYD.
    const QString path = folder.filePath("data/employee_mapping.txt");
    for (const kl::test::PlantedCase& c : kl::test::PlantedCases) {
        SCOPED_TRACE(c.name);
        kl::test::plant(c.kind, path, folder.filePath("private.csv"), "1234,THEIRS,SYD\r\n");
        bool loaded = true;
        // The load runs inside `readsPromptly`, so a pipe at the path has to be met without the
        // load waiting on it.
        kl::test::readsPromptly(path, [&] { loaded = loadMapping(std::nullopt); });
        EXPECT_FALSE(loaded);
        // The failure must name the refused path first, followed by its reason.
        EXPECT_TRUE(mappingFailure.startsWith("Refused " + path + ": "))
            << mappingFailure.toStdString();
        // Even after a refused load, the written record must carry neither the planted payroll ID
        // nor the private file's text.
        const QByteArray line = layOut("0001.0002,I,1234,05/03/2024,08:30:00,,1,,,,");
        EXPECT_FALSE(line.contains("THEIRS") || line.contains(kl::test::PrivateText))
            << line.data();
    }
}

TEST_F(RiteqV2Test, MappingLinesOfAnotherShapeAreIgnoredAndCardsMatchWithoutCase) {
    // Lines with two or four fields are ignored, as is "1,2". Only "abc,PA,BNE" has three fields,
    // and it matches the employee card ABC written as aBc.
    ASSERT_TRUE(loadMapping("1234,P77\r\n555,P5,MEL,X\nabc,PA,BNE\n1,2\n"));
    EXPECT_EQ(layOut("0001.0002,I,1234,05/03/2024,08:30:00,,1"), ",,SW,20240305083000,,,,");
    EXPECT_EQ(layOut("0001.0002,I,555,05/03/2024,08:30:00,,1"), ",,SW,20240305083000,,,,");
    EXPECT_EQ(layOut("0001.0002,I,aBc,05/03/2024,08:30:00,,1"), "BNE,PA,SW,20240305083000,,,,");
}

TEST_F(RiteqV2Test, ALaterMappingLineOverwritesAnEarlierOne) {
    // Both lines map card 1234; the second one wins.
    ASSERT_TRUE(loadMapping("1234,P77,SYD\r\n1234,P78,PER\r\n"));
    EXPECT_EQ(layOut("0001.0002,I,1234,05/03/2024,08:30:00,,1"), "PER,P78,SW,20240305083000,,,,");
}

TEST_F(RiteqV2Test, TheMappingFileIsFoundWhateverItsLetterCase) {
    // The file is written in capitals but still found under the name the loader uses.
    ASSERT_TRUE(loadMapping("1234,P77,SYD\r\n", "EMPLOYEE_MAPPING.TXT"));
    EXPECT_EQ(layOut("0001.0002,I,1234,05/03/2024,08:30:00,,1"), "SYD,P77,SW,20240305083000,,,,");
}

TEST_F(RiteqV2Test, AMissingMappingFileAnswersFalseAndLeavesNoMasks) {
    // A missing file answers false and leaves masks empty, yet lines are still written, with empty
    // site and payroll fields.
    EXPECT_FALSE(loadMapping(std::nullopt));
    EXPECT_EQ(app.EmployeeTable[1].SiteClockMask, "");
    EXPECT_EQ(layOut("0001.0002,I,1234,05/03/2024,08:30:00,,1"), ",,SW,20240305083000,,,,");
}

TEST_F(RiteqV2Test, ASixCharacterCardIsTooLong) {
    ASSERT_TRUE(loadMapping("1234,P77,SYD\r\n"));
    // Refused before any mapping lookup, with the same two log lines as the RITEQ layout.
    EXPECT_EQ(layOut("0001.0002,I,123456,05/03/2024,08:30:00,,1"), "");
    EXPECT_EQ(logTexts(), QStringList({"Problem with User ID 123456 too long (Max 5 digits "
                                       "required)",
                                       "Problem record skipped "
                                       "0001.0002,I,123456,05/03/2024,08:30:00,,1"}));
}

} // namespace
