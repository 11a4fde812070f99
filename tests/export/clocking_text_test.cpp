#include <gtest/gtest.h>

#include <QStringList>

#include "export/clocking_line.h"

using kl::exporting::ClockingText;
using namespace Qt::StringLiterals;

namespace {

// A text long enough to be read in pieces has the lines a reading from start to end finds:
// every non-blank line, once, in order, with a lone CR or LF kept inside its line, wherever the
// pieces are cut.
TEST(ClockingTextTest, ALargeTextReadInPiecesHasEveryLineOnceInOrder) {
    QList<QByteArray> expected;
    QByteArray text;
    for (int line = 0; line < 60'000; ++line) {
        QByteArray clocking = "0001.0002,I," + QByteArray::number(line) + ",20/09/2024,08:00:00";
        if (line % 7 == 0)
            clocking += ",note\rwith a lone CR";
        if (line % 11 == 0)
            clocking += ",note\nwith a lone LF";
        text += clocking + "\r\n";
        expected << clocking;
        if (line % 13 == 0)
            text += line % 2 ? "   \r\n" : "\r\n";
    }
    text += "last line without its line end";
    expected << "last line without its line end";

    const ClockingText clockings(text);
    QList<QByteArray> read;
    for (const kl::exporting::ClockingLine& line : clockings.lines())
        read << line.text().toByteArray();
    EXPECT_EQ(read, expected);
}

// A line's fields are what a split at its commas gives, wherever its commas stand and however
// many there are, side by side or at either end.
TEST(ClockingTextTest, FieldsAreTheLineSplitAtEachComma) {
    for (int length = 0; length <= 20; ++length) {
        for (int pattern = 0; pattern < 64; ++pattern) {
            QByteArray line(length, 'x');
            for (int at = 0; at < length; ++at) {
                if ((pattern >> (at * 7 % 6)) & 1 && (at + pattern) % 3 != 0)
                    line[at] = ',';
            }
            SCOPED_TRACE(line.toStdString());
            const kl::exporting::ClockingLine read(line);
            const QList<QByteArray> expected = line.split(',');
            ASSERT_EQ(read.fieldCount(), expected.size());
            for (qsizetype field = 0; field < expected.size(); ++field)
                EXPECT_EQ(read.field(field + 1), expected[field]);
        }
    }
    // More commas than a line usually has.
    const QByteArray many = QByteArray("ab,").repeated(150) + "end";
    const kl::exporting::ClockingLine read(many);
    ASSERT_EQ(read.fieldCount(), 151);
    EXPECT_EQ(read.field(150), "ab");
    EXPECT_EQ(read.field(151), "end");
}

// A double quote or a control character (C0, DEL, C1) marks the field that holds it, and no
// other, wherever it stands in a line of any length; its neighbours in the code page mark none.
TEST(ClockingTextTest, AnUnsafeCharacterMarksItsFieldWhereverItStands) {
    using kl::exporting::fieldBit;
    const struct {
        char byte;
        bool unsafe;
    } cases[] = {{'\x00', true}, {'\x1F', true},  {'"', true},     {'\x7F', true},
                 {'\x80', true}, {'\x9F', true},  {' ', false},    {'!', false},
                 {'#', false},   {'\x7E', false}, {'\xA0', false}, {'\xFF', false}};
    for (const auto& each : cases) {
        for (int length = 1; length <= 40; ++length) {
            for (int at = 0; at < length; ++at) {
                // Fields of three characters: "ab,cd,ef,...".
                QByteArray line(length, 'x');
                for (int comma = 2; comma < length; comma += 3)
                    line[comma] = ',';
                if (line[at] == ',')
                    continue;
                line[at] = each.byte;
                SCOPED_TRACE(QByteArray::number(uchar(each.byte), 16).toStdString() + " at " +
                             std::to_string(at) + " of " + std::to_string(length));
                const kl::exporting::ClockingLine read(line);
                const kl::exporting::FieldSet field = fieldBit(at / 3 + 1);
                EXPECT_EQ(read.hasUnsafeCharacterIn(field), each.unsafe);
                EXPECT_FALSE(read.hasUnsafeCharacterIn(~field));
                EXPECT_EQ(read.fieldCount(), length / 3 + 1);
            }
        }
    }
}

// A line reads its time once, and tells the form it came in: a 24-hour time of three parts
// (which a format writing the line as it came can write), two parts, or no time at all.
TEST(ClockingTextTest, ALineTellsTheFormOfItsTime) {
    using kl::exporting::TimeReading;
    const struct {
        const char* time;
        TimeReading reading;
        bool plain;
        bool twoParts = false;
    } cases[] = {
        {"08:30:00", TimeReading::Read, true},
        {"8:30:00", TimeReading::Read, true},
        {"08:30:0.5", TimeReading::Read, true},
        {"08:30:0x", TimeReading::Unreadable, false},
        {"08:30:", TimeReading::Unreadable, false},
        {"08:3x:00", TimeReading::Unreadable, false},
        {"0x:30:00", TimeReading::Unreadable, false},
        {"08:30", TimeReading::Read, false, true},
        {"08:30:00:00", TimeReading::Unreadable, false},
        {"08/30/00", TimeReading::Unreadable, false},
        {"08:30:00 ", TimeReading::Read, true},
        {":30:00", TimeReading::Unreadable, false},
        {"08:30:00 PM", TimeReading::Read, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.time);
        const kl::exporting::ClockingLine line("0001.0002,I,1234,20/09/2024," +
                                               QByteArray(each.time));
        EXPECT_EQ(line.time().reading, each.reading);
        EXPECT_EQ(line.time().isPlainTimeOfDay(), each.plain);
        EXPECT_EQ(line.time().twoParts, each.twoParts);
    }
}

// An hour, minute or second of digits past what a day has is no time, in the clocks' own form
// and every other alike; the end of the day is told apart.
TEST(ClockingTextTest, ATimeBeyondTheDayIsToldFromItsDigits) {
    using kl::exporting::TimeReading;
    const struct {
        const char* time;
        TimeReading reading;
    } cases[] = {
        {"23:59:59", TimeReading::Read},       {"00:00:00", TimeReading::Read},
        {"24:00:00", TimeReading::EndOfDay},   {"08:60:00", TimeReading::PastTheDay},
        {"08:30:60", TimeReading::PastTheDay}, {"8:5:0", TimeReading::Read},
        {"25:00", TimeReading::PastTheDay},    {"8:61", TimeReading::PastTheDay},
        {"99", TimeReading::Unreadable},       {"", TimeReading::Empty},
        {"08:30:xx", TimeReading::Unreadable}, {"08:30:075", TimeReading::PastTheDay},
        {"007:30:00", TimeReading::Read},      {"23:59:60", TimeReading::LeapSecond},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.time);
        const kl::exporting::ClockingLine line("0001.0002,I,1234,20/09/2024," +
                                               QByteArray(each.time) + ",,,,,,");
        EXPECT_EQ(line.time().reading, each.reading);
    }
}

// A day-first date reads as its day, month and year, valid only when the calendar has it, in
// the clocks' own two-digit form and with single digits alike.
TEST(ClockingTextTest, ADayFirstDateReadsAsItsDayMonthAndYear) {
    const struct {
        const char* date;
        kl::exporting::ClockingDate read;
    } cases[] = {
        {"20/09/2024", {true, 2024, 9, 20}},  {"01/12/1999", {true, 1999, 12, 1}},
        {"1/2/2024", {true, 2024, 2, 1}},     {"29/02/2024", {true, 2024, 2, 29}},
        {"29/02/2023", {false, 2023, 2, 29}}, {"31/13/2024", {false, 2024, 13, 31}},
        {"00/09/2024", {false, 2024, 9, 0}},  {"28/02/2023", {true, 2023, 2, 28}},
        {"01/13/2024", {false, 2024, 13, 1}}, {"01/00/2024", {false, 2024, 0, 1}},
        {"01/01/0000", {false, 0, 1, 1}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.date);
        const kl::exporting::ClockingLine line("0001.0002,I,1234," + QByteArray(each.date) +
                                               ",08:30:00");
        const kl::exporting::ClockingDate& read = line.date();
        EXPECT_EQ(QList<int>({read.valid, read.year, read.month, read.day}),
                  QList<int>({each.read.valid, each.read.year, each.read.month, each.read.day}));
    }
}

// A character the code page lacks is carried in no field: the line tells which field held it,
// and the others are written as they came.
TEST(ClockingTextTest, ACharacterOutsideTheCodePageMarksItsFieldAlone) {
    const ClockingText text(QList<QStringView>{u"0001.0002,I,12\u20AC4,20/09/2024,08:00:00",
                                               u"0001.0002,I,1234,20/09/2024,08:00:00"});
    ASSERT_EQ(text.lines().size(), 2u);
    const kl::exporting::ClockingLine& marked = text.lines()[0];
    EXPECT_TRUE(marked.hasUncarriedCharacterIn(kl::exporting::fieldBit(3)));
    EXPECT_FALSE(marked.hasUncarriedCharacterIn(~kl::exporting::fieldBit(3)));
    EXPECT_EQ(marked.field(3), QByteArray("12\x1A"
                                          "4"));
    EXPECT_EQ(text.forLog(0), u"0001.0002,I,12[U+20AC]4,20/09/2024,08:00:00"_s);
    EXPECT_FALSE(text.lines()[1].hasUncarriedCharacterIn(kl::exporting::AllFields));
}

} // namespace

// A character outside the code page is found wherever it stands in a line of any length, and
// only there; every other character reaches the line as its Latin-1 byte, the code page's last
// one among them.
TEST(ClockingTextTest, ACharacterOutsideTheCodePageIsFoundWhereverItStands) {
    using kl::exporting::fieldBit;
    for (const char16_t outside : {u'\u0100', u'\u20AC', u'\uFFFF'}) {
        for (int length = 1; length <= 40; ++length) {
            for (int at = 0; at < length; ++at) {
                // Fields of three characters: "\xFFb,\xFFb,...".
                QString line;
                for (int i = 0; i < length; ++i)
                    line += i % 3 == 2 ? u',' : i % 3 == 0 ? u'\u00FF' : u'b';
                if (line[at] == u',')
                    continue;
                QByteArray expected = line.toLatin1();
                line[at] = QChar(outside);
                expected[at] = kl::exporting::FieldSubstitute;
                SCOPED_TRACE(std::to_string(int(outside)) + " at " + std::to_string(at) + " of " +
                             std::to_string(length));
                const ClockingText text(QList<QStringView>{line});
                ASSERT_EQ(text.lines().size(), 1u);
                const kl::exporting::ClockingLine& read = text.lines()[0];
                EXPECT_EQ(read.text(), expected);
                const kl::exporting::FieldSet field = fieldBit(at / 3 + 1);
                EXPECT_TRUE(read.hasUncarriedCharacterIn(field));
                EXPECT_FALSE(read.hasUncarriedCharacterIn(~field));
            }
        }
    }
}
