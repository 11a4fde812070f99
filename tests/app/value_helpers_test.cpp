/*
 * Checks the text-to-value helpers of kl::base with tables of cases. Each case feeds one text to a
 * helper and compares the value it returns and, where the helper has one, the validity flag it
 * writes. The parameterized suites name each case through PrintTo and a name lambda. The plain
 * tests loop over inline tables with SCOPED_TRACE or streamed text, so a failure shows which row
 * broke. The rows pin the edges: empty and blank input, range limits, rounding of halves, and the
 * fixed values returned for text that does not read.
 */
#include <gtest/gtest.h>

#include "base/time_of_day.h"
#include "base/value_helpers.h"

using namespace kl::base;

namespace {

// One row for subTimeValidate: the text, the hour range flag (true limits hours to 23, false to 47
// as the FortyEight rows show), whether a dot may take the colon's place, and the expected
// validity and minutes since midnight.
struct TimeCase {
    const char* name;
    QString text;
    bool is24Hour;
    bool dotAllowed;
    bool valid;
    qint32 minutes;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes; gtest finds it by
// argument-dependent lookup in this namespace.
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class TimeValidate : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeValidate, ReadsMinutesOfTheDay) {
    const TimeCase& c = GetParam();
    // The flag starts opposite the expected result and minutes starts at -7, so a helper that
    // leaves either untouched cannot pass by accident.
    bool valid = !c.valid;
    qint32 minutes = -7;
    subTimeValidate(c.text, c.is24Hour, c.dotAllowed, valid, minutes);
    EXPECT_EQ(valid, c.valid);
    // Minutes are compared only for valid rows; the 0 in invalid rows is never checked.
    if (c.valid) {
        EXPECT_EQ(minutes, c.minutes);
    }
}

// Minutes are hours*60+minutes: 08:05 gives 485 and 23:59 gives 1439. After a dot the digits are
// whole minutes, not a fraction of an hour, so 8.5 gives 480+5=485 and 8.30 gives 510. A missing
// side counts as zero, so "8:" gives 480 and ":" alone gives 0, yet empty text is invalid. With
// is24Hour false the limit is 47:59 (2879); 48:00 and 24:00 are each one hour past their range.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeValidate,
    ::testing::Values(TimeCase{"HoursOnly", "8", true, true, true, 480},
                      TimeCase{"TrailingColon", "8:", true, true, true, 480},
                      TimeCase{"MinutesOnly", ":30", true, true, true, 30},
                      TimeCase{"LoneColon", ":", true, true, true, 0},
                      TimeCase{"Empty", "", true, true, false, 0},
                      TimeCase{"LastMinute", "23:59", true, true, true, 1439},
                      TimeCase{"PaddedHHNN", "08:05", true, true, true, 485},
                      TimeCase{"Midnight24", "24:00", true, true, false, 0},
                      TimeCase{"Minute60", "12:60", true, true, false, 0},
                      TimeCase{"NegativeHour", "-1:00", true, true, false, 0},
                      TimeCase{"ThreeParts", "1:2:3", true, true, false, 0},
                      TimeCase{"DotMinutes", "8.30", true, true, true, 510},
                      TimeCase{"DotIsNotAFraction", "8.5", true, true, true, 485},
                      TimeCase{"DotNotAllowed", "8.30", true, false, false, 0},
                      TimeCase{"FortyEightRange", "47:59", false, true, true, 2879},
                      TimeCase{"FortyEightLimit", "48:00", false, true, false, 0},
                      TimeCase{"Letters", "ab:cd", true, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Accepts H:MM or H:MM:SS with surrounding blanks and an optional AM or PM in either case. 12 AM
// maps to hour 0 and 12 PM stays 12. PM after hour 13, an unknown suffix, hour 24, minute or
// second 60, three-digit hours and a trailing colon all give nullopt.
TEST(TimeOfDayFromText, ReadsTheClockTimesOfSettingsFiles) {
    const struct {
        const char* text;
        std::optional<QTime> time;
    } cases[] = {
        {"14:30", QTime(14, 30)},        {"9:05", QTime(9, 5)},
        {" 09:00:00 ", QTime(9, 0)},     {"09:00:00 AM", QTime(9, 0)},
        {"02:30:00 PM", QTime(14, 30)},  {"12:15:00 AM", QTime(0, 15)},
        {"12:15 pm", QTime(12, 15)},     {"06:45 PM", QTime(18, 45)},
        {"23:59:59", QTime(23, 59, 59)}, {"", std::nullopt},
        {"24:00", std::nullopt},         {"13:00 PM", std::nullopt},
        {"09:00 XM", std::nullopt},      {"noon", std::nullopt},
        {"7:00:05", QTime(7, 0, 5)},     {"0:00", QTime(0, 0)},
        {"9:60", std::nullopt},          {"123:00", std::nullopt},
        {"09:00:60", std::nullopt},      {"09:00:", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeOfDayFromText(c.text), c.time) << c.text;
}

// One row for lngStrToLong: the text, whether it reads, and the returned value, which is -1 in
// every row that does not read.
struct LongCase {
    const char* name;
    QString text;
    bool valid;
    qint32 value;
};

void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

class StrToLong : public ::testing::TestWithParam<LongCase> {};

TEST_P(StrToLong, RoundsHalvesToEven) {
    const LongCase& c = GetParam();
    // Validity starts opposite the expectation, so the helper must write it either way.
    bool valid = !c.valid;
    EXPECT_EQ(lngStrToLong(c.text, valid), c.value);
    EXPECT_EQ(valid, c.valid);
}

// Halves round to even: 4.5 gives 4, 5.5 gives 6 and -2.5 gives -2, while .6 rounds to 1. An
// exponent is read, so 1e3 gives 1000. The result must fit 32 bits: 2147483647 reads, and one past
// either end fails. Blanks around the number are dropped, but inner blanks, a &H prefix and
// trailing letters fail.
INSTANTIATE_TEST_SUITE_P(Cases, StrToLong,
                         ::testing::Values(LongCase{"BlanksAround", "  42 ", true, 42},
                                           LongCase{"HalfDown", "4.5", true, 4},
                                           LongCase{"HalfUp", "5.5", true, 6},
                                           LongCase{"NegativeHalf", "-2.5", true, -2},
                                           LongCase{"Exponent", "1e3", true, 1000},
                                           LongCase{"LeadingDot", ".6", true, 1},
                                           LongCase{"Letters", "abc", false, -1},
                                           LongCase{"Empty", "", false, -1},
                                           LongCase{"Largest", "2147483647", true, 2147483647},
                                           LongCase{"AboveRange", "2147483648", false, -1},
                                           LongCase{"BelowRange", "-2147483649", false, -1},
                                           LongCase{"HexIsNotDecimal", "&H10", false, -1},
                                           LongCase{"InnerBlank", "4 2", false, -1},
                                           LongCase{"LeadingZeros", "0007", true, 7},
                                           LongCase{"NineDigits", "123456789", true, 123456789},
                                           LongCase{"DigitsThenLetter", "12a", false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rounds as lngStrToLong does (" 2.5 " gives 2) and then keeps only results in the 16-bit range.
// 32767.4 rounds down into range, while -32768.6 rounds to -32769 and 1e5 is 100000; both are
// outside, so they give nullopt.
TEST(WholeNumber16, KeepsTheSixteenBitRangeOnly) {
    struct Case {
        const char* text;
        std::optional<qint16> value;
    };
    for (const Case& c :
         {Case{"32767", 32767}, Case{"-32768", -32768}, Case{"32767.4", 32767}, Case{" 2.5 ", 2},
          Case{"32768", std::nullopt}, Case{"-32768.6", std::nullopt}, Case{"1e5", std::nullopt},
          Case{"abc", std::nullopt}, Case{"", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wholeNumber16(QString::fromLatin1(c.text)), c.value);
    }
}

// The true words are compared without regard to case but with no trimming, so " True" and "True "
// are false, and so are -1, 0 and "on".
TEST(StrToBool, AcceptsTheTrueWordsOnly) {
    for (const char* text : {"true", "TRUE", "True", "t", "T", "yes", "YES", "y", "Y", "1"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(blnStrToBool(QString::fromLatin1(text)));
    }
    for (const char* text : {" True", "True ", "-1", "0", "on", "False", "", "2", "yess"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(blnStrToBool(QString::fromLatin1(text)));
    }
}

// Empty text counts as blank, as do runs of the space character. Tab, CR/LF and the Latin-1
// no-break space 0xA0 are not blank.
TEST(IsBlankText, OnlySpacesAreBlank) {
    for (const char* text : {"", " ", "    "})
        EXPECT_TRUE(blnIsBlankText(QString::fromLatin1(text))) << '"' << text << '"';
    for (const char* text : {"\t", " x ", "\r\n", "\xa0"})
        EXPECT_FALSE(blnIsBlankText(QString::fromLatin1(text))) << '"' << text << '"';
}

// Only the shape is checked: after trimming there must be four dot-separated numeric parts. So 300
// and -4 pass, while an empty part, three or five parts, a trailing dot or letters fail.
TEST(ValidIPAddress, NeedsFourNumericParts) {
    for (const char* text : {"192.168.1.250", "  192.168.1.250 ", "300.1.1.1", "1.2.3.-4"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(blnValidIPAddress(QString::fromLatin1(text)));
    }
    for (const char* text : {"192.168..250", "1.2.3", "1.2.3.4.5", "a.b.c.d", "", "1.2.3.4."}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(blnValidIPAddress(QString::fromLatin1(text)));
    }
}

// Accepts an optional sign, digits with at most one dot and at least one digit, an optional
// exponent that has digits, and blanks around. Commas, hex, inf, nan, inner blanks and non-ASCII
// digits are refused.
TEST(NumericText, IsASignedDecimalWithAnOptionalExponent) {
    for (const char* text : {"5", "5.", ".5", "+1.5e-3", " 7 ", "1E5", "-0"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(blnIsNumericText(QString::fromUtf8(text)));
    }
    for (const char* text :
         {"", ".", "-", "1e", "e5", "1e+", "1.2.3", "0x10", "1,5", "inf", "nan", "1 2", "\u0663"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(blnIsNumericText(QString::fromUtf8(text)));
    }
}

TEST(StrToDouble, ReadsNumericTextOrGivesMinusOne) {
    bool valid = false;
    EXPECT_DOUBLE_EQ(funcStrToDouble(" 8000.25 ", valid), 8000.25);
    EXPECT_TRUE(valid);
    EXPECT_DOUBLE_EQ(funcStrToDouble("-1.5e2", valid), -150.0);
    EXPECT_TRUE(valid);
    EXPECT_DOUBLE_EQ(funcStrToDouble("abc", valid), -1.0);
    EXPECT_FALSE(valid);
    // Set true first so the empty case shows the helper clears the flag rather than leaving it.
    valid = true;
    EXPECT_DOUBLE_EQ(funcStrToDouble("", valid), -1.0);
    EXPECT_FALSE(valid);
}

// Dates are day first: 11/12/2026 is day 11 of month 12. A time may follow in 24-hour form or with
// AM/PM, the month may be a three-letter abbreviation, the two-digit year 99 reads as 1999, and
// year-month-day text also reads.
TEST(StrToDate, ReadsDayFirstDates) {
    struct Case {
        const char* text;
        QDateTime expected;
    };
    const Case cases[] = {
        {"11/12/2026", QDateTime(QDate(2026, 12, 11), QTime(0, 0))},
        {" 1/2/2026 ", QDateTime(QDate(2026, 2, 1), QTime(0, 0))},
        {"11/12/2026 14:05:09", QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))},
        {"11-Dec-26 2:05 PM", QDateTime(QDate(2026, 12, 11), QTime(14, 5))},
        {"11-Dec-2026", QDateTime(QDate(2026, 12, 11), QTime(0, 0))},
        {"01/01/99", QDateTime(QDate(1999, 1, 1), QTime(0, 0))},
        {"2026-12-11", QDateTime(QDate(2026, 12, 11), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool valid = false;
        EXPECT_EQ(funcStrToDate(QString::fromLatin1(c.text), valid), c.expected);
        EXPECT_TRUE(valid);
    }
}

TEST(StrToDate, GivesFirstOfJanuary1980ForNoDate) {
    const QDateTime fallback(QDate(1980, 1, 1), QTime(0, 0));
    // Blank text, an impossible day such as 31/02, and month 13 all fall back; the 12/13 row shows
    // that no month-first reading is tried.
    for (const char* text : {"", "   ", "31/02/2026", "not a date", "12/13/2026"}) {
        SCOPED_TRACE(text);
        bool valid = true;
        EXPECT_EQ(funcStrToDate(QString::fromLatin1(text), valid), fallback);
        EXPECT_FALSE(valid);
    }
}

// strGeneralDateTime writes dd/MM/yyyy HH:mm:ss with zero padding, and funcStrToDate reads that
// text back to the same QDateTime.
TEST(StrToDate, ReadsBackTheGeneralDateText) {
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(strGeneralDateTime(at), "04/03/2026 05:06:07");
    bool valid = false;
    EXPECT_EQ(funcStrToDate(strGeneralDateTime(at), valid), at);
    EXPECT_TRUE(valid);
}

// Texts near the general date text's shape read as the date-time parser reads them, the
// shortcut for the program's own texts included.
TEST(StrToDate, ReadsTextsNearTheGeneralShapeAsTheParserDoes) {
    const QDateTime fallback(QDate(1980, 1, 1), QTime(0, 0));
    struct Case {
        const char* text;
        QDateTime expected; // the fallback: no date
    };
    // Single-digit fields and missing seconds still read, and PM adds 12 hours (10:20:30 PM gives
    // 22:20:30). 29/02 reads only in a leap year. Hour 24, minute 60, a three-digit day, a
    // five-digit year and a fourth time field all fall back.
    const Case cases[] = {
        {"1/2/2026 9:5:7", QDateTime(QDate(2026, 2, 1), QTime(9, 5, 7))},
        {"29/02/2024 23:59:59", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
        {"01/02/2026 10:20", QDateTime(QDate(2026, 2, 1), QTime(10, 20))},
        {"01/02/2026 10:20:30 PM", QDateTime(QDate(2026, 2, 1), QTime(22, 20, 30))},
        {"29/02/2026 10:20:30", fallback},
        {"01/02/2026 24:00:00", fallback},
        {"01/02/2026 10:60:00", fallback},
        {"001/02/2026 10:20:30", fallback},
        {"01/02/20261 10:20:30", fallback},
        {"01/02/2026 10:20:30:40", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // True exactly for rows that expect the fallback, so the helper must clear it there and
        // set it elsewhere.
        bool valid = c.expected == fallback;
        EXPECT_EQ(funcStrToDate(QString::fromLatin1(c.text), valid), c.expected);
        EXPECT_EQ(valid, c.expected != fallback);
    }
}

// appendDigits writes the value zero-padded to the width and keeps only the last digits when there
// are more: 7 at width 2 is 07, 0 is 00 and 123 is 23. strTimeOfDay pads each field to two digits.
TEST(AppendDigits, PadsWithZerosAndKeepsTheLastDigits) {
    QString text = "at ";
    appendDigits(text, 7, 2);
    appendDigits(text, 2026, 4);
    appendDigits(text, 0, 2);
    appendDigits(text, 123, 2);
    EXPECT_EQ(text, "at 0720260023");
    EXPECT_EQ(strTimeOfDay(QTime(9, 5, 7)), "09:05:07");
    EXPECT_EQ(strTimeOfDay(QTime(23, 59, 59)), "23:59:59");
}

// "1" gives true and "0" or "2" give false. For "ticked" the flag starts true and ends true.
TEST(CheckBox, MovesBetweenFlagAndCheckValue) {
    EXPECT_EQ(subBoolToCheckBox(true), 1);
    EXPECT_EQ(subBoolToCheckBox(false), 0);

    bool value = false;
    subCheckBoxToBool("1", value);
    EXPECT_TRUE(value);
    subCheckBoxToBool("2", value);
    EXPECT_FALSE(value);
    value = true;
    subCheckBoxToBool("0", value);
    EXPECT_FALSE(value);
    value = true;
    subCheckBoxToBool("ticked", value);
    EXPECT_TRUE(value);
}

// The value changes only when the text is exactly one hex digit, in either case. Empty, two-digit,
// non-hex and blank text leave the starting 99.
TEST(HexDigitValue, ReadsOneDigitOrLeavesTheValue) {
    const struct {
        const char* text;
        quint8 expected;
    } cases[] = {{"0", 0}, {"9", 9},   {"a", 10}, {"F", 15},
                 {"", 99}, {"1F", 99}, {"g", 99}, {" ", 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        quint8 value = 99;
        funcHexDigitValue(QString::fromLatin1(c.text), value);
        EXPECT_EQ(value, c.expected);
    }
}

} // namespace
