#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/append_transaction.h"

namespace kl::platform {
namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A save waiting on a peer's confirmation: a crash would keep it (no journal left to undo
// it), while a refusal still undoes it.
TEST(AppendTransaction, KeptOnCrashLeavesNoJournalYetRollsBack) {
    QTemporaryDir folder;
    const QString journal = folder.filePath("save.journal");
    const QString data = folder.filePath("data.txt");
    QFile seed(data);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("old\n");
    seed.close();

    AppendTransaction unit(journal);
    QString failure;
    ASSERT_TRUE(unit.append(data, "new\n", failure)) << failure.toStdString();
    ASSERT_TRUE(unit.sync(failure)) << failure.toStdString();
    EXPECT_TRUE(QFile::exists(journal));
    unit.keepOnCrash();
    EXPECT_FALSE(QFile::exists(journal));
    rollBackInterruptedAppends(journal);
    EXPECT_EQ(contents(data), "old\nnew\n");
    unit.rollBack();
    unit.finish();
    EXPECT_EQ(contents(data), "old\n");
}

} // namespace
} // namespace kl::platform
