#include <gtest/gtest.h>

#include <QStringList>

#include "export/clocking_line.h"

using kl::exporting::ClockingText;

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

} // namespace
