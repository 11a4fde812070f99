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

} // namespace
