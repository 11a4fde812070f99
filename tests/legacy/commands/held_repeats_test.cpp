#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "legacy/commands/held_repeats.h"
#include "support/own_tmpfs.h"

namespace {

using kl::legacy::commands::HeldRepeats;
using kl::legacy::commands::RepeatedLine;

// The repeats of a download wait in the temporary folder: when it is full, the failure names
// the folder and the system's reason, and says that the clock keeps its clockings.
TEST(HeldRepeats, AFullTemporaryFolderIsNamedWithTheSystemsReason) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString temporary = base.filePath("tmp");
    kl::test::inOwnTmpfs(temporary, "16k", [&] {
        qputenv("TMPDIR", QFile::encodeName(temporary));
        QFile filler(temporary + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(512, 'f')) == 512 && filler.flush()) {
        }
        HeldRepeats held;
        QString failure;
        bool holding = true;
        for (int n = 0; n < 1000 && holding; ++n)
            holding = held.hold({2, QString(100, u'x')}, failure);
        QList<RepeatedLine> taken;
        if (holding) {
            EXPECT_FALSE(held.take(10, taken, failure));
        }
        EXPECT_TRUE(failure.contains(temporary)) << failure.toStdString();
        EXPECT_TRUE(failure.contains("No space left on device")) << failure.toStdString();
        EXPECT_FALSE(failure.contains("Unknown error")) << failure.toStdString();
        EXPECT_TRUE(failure.contains("nothing was cleared from the clock"))
            << failure.toStdString();
    });
}

// A held line comes back as it was held, whatever it holds: a line feed without its carriage
// return, a backslash, a carriage return, letters beyond ASCII.
TEST(HeldRepeats, EveryLineComesBackAsItWasHeld) {
    const QList<RepeatedLine> lines = {
        {2, "0001.0002,I,77\n777,20/09/2024,08:00:00,,,,,,"},
        {3, "a\\n\\\\b\n"},
        {2, "\nJos\u00e9\r,\\"},
        {4, "0001.0002,I,1001,20/09/2024,08:00:00,,,,,,"},
    };
    HeldRepeats held;
    QString failure;
    for (const RepeatedLine& line : lines)
        ASSERT_TRUE(held.hold(line, failure)) << failure.toStdString();
    QList<RepeatedLine> taken;
    ASSERT_TRUE(held.take(10, taken, failure)) << failure.toStdString();
    ASSERT_EQ(taken.size(), lines.size());
    for (qsizetype at = 0; at < lines.size(); ++at) {
        EXPECT_EQ(taken[at].place, lines[at].place);
        EXPECT_EQ(taken[at].line, lines[at].line);
    }
    EXPECT_TRUE(held.isEmpty());
}

} // namespace
