#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QFile>

#include "export/clocking_save.h"
#include "export_fixture.h"
#include "support/own_tmpfs.h"

namespace {

using FullDiskTest = kl::test::ExportFixture;
using kl::test::inOwnTmpfs;

QByteArray clockings(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "0001.0002,I," + QByteArray::number(1000 + i) + ",05/03/2024,08:30:00,,,,,,\r\n";
    return text;
}

// Slot 1 lives on a filesystem with one free page, less than the clockings need: the write
// there stops in the middle of a line. Nothing of the save may stay anywhere, however often
// it is retried, and once space returns one more save puts every clocking in every file once.
TEST_F(FullDiskTest, ANearlyFullDiskLeavesNoCutLineAndNoSecondCopy) {
    const QString full = folder.filePath("full");
    inOwnTmpfs(full, "32k", [&] {
        useQueue("PeopleSoft");
        useSlot(0, "TXT");
        useSlot(1, "CSV", full);
        folder.writeFile("data/Transactions.txt", "earlier\r\n");
        folder.writeFile("full/Transactions.csv", "earlier\r\n");
        // Seven of the eight pages taken; the clockings need two.
        folder.writeFile("full/filler", QByteArray(7 * 4096 - 4096 / 2, 'x'));
        const QByteArray text = clockings(120);
        ASSERT_GT(text.size(), 4096);

        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto saved = saveText(text);
            EXPECT_FALSE(saved.exported);
            // The download's result names the full folder and the system's reason.
            EXPECT_TRUE(saved.failure.contains(full) &&
                        saved.failure.contains(QString::fromLocal8Bit(strerror(ENOSPC))))
                << saved.failure.toStdString();
            EXPECT_EQ(dataFile("Transactions.txt"), "earlier\r\n");
            EXPECT_EQ(folder.readFile("full/Transactions.csv"), "earlier\r\n");
            EXPECT_FALSE(QFile::exists(folder.filePath("DB_Transactions.txt")));
            EXPECT_FALSE(
                QFile::exists(folder.filePath("Archive/Primary/Transactions_20240131.txt")));
            EXPECT_FALSE(QFile::exists(folder.filePath("SaveInProgress.journal")));
        }
        EXPECT_TRUE(logged("Error 75 in basThisApp:blnWritePacketToEmpRecsFile()"));

        QFile::remove(folder.filePath("full/filler"));
        const auto saved = saveText(text);
        EXPECT_TRUE(saved.exported);
        EXPECT_TRUE(saved.archived);
        EXPECT_EQ(dataFile("Transactions.txt"), "earlier\r\n" + text);
        EXPECT_EQ(folder.readFile("full/Transactions.csv"), "earlier\r\n" + text);
        EXPECT_EQ(folder.readFile("DB_Transactions.txt"),
                  QByteArray(text).replace("0001.0002", "Front Door"));
        EXPECT_EQ(folder.readFile("Archive/Primary/Transactions_20240131.txt"), text);
    });
}

} // namespace
