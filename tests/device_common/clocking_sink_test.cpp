#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include <QFile>
#include <QFileInfo>

#include "device_common/clocking_sink.h"
#include "export/export_fixture.h"
#include "platform/clock.h"

namespace kl::device_common {
namespace {

using namespace Qt::StringLiterals;

SinkRecord clocking(int card) {
    const QString id = QString::number(card);
    return {id, u"0001.0002,I,%1,05/03/2024,08:30:00,,,,,,"_s.arg(card)};
}

QList<SinkRecord> clockings(std::initializer_list<int> cards) {
    QList<SinkRecord> block;
    for (int card : cards)
        block << clocking(card);
    return block;
}

QByteArray lines(std::initializer_list<int> cards) {
    QByteArray text;
    for (int card : cards)
        text += clocking(card).line.toLatin1() + "\r\n";
    return text;
}

class ClockingSinkTest : public test::ExportFixture {
protected:
    ClockingSinkTest() { useSlot(0, u"TXT"_s); }

    // A download's end flushes what its saves left to flush.
    struct FlushedAtTheEnd {
        void operator()(ClockingSink* sink) const {
            sink->flushSaved();
            delete sink;
        }
    };
    using Download = std::unique_ptr<ClockingSink, FlushedAtTheEnd>;

    Download open(ClockingSink::Options options = {}) {
        Download sink(new ClockingSink(app, app.ClockTable[0], std::move(options)));
        QString failure;
        EXPECT_TRUE(sink->open(failure)) << failure.toStdString();
        return sink;
    }

    // A clear that records what it was handed and answers `cleared`.
    std::function<ClearAnswer(const QList<SinkRecord>&)> clearing(bool cleared = true) {
        return [this, cleared](const QList<SinkRecord>& block) {
            cleared_ += block.size();
            stoppableDuringClear = app.flags.stopTakesEffect();
            return ClearAnswer{cleared, cleared ? QString() : u"no answer"_s};
        };
    }

    QString pendingPath() const { return PendingRecord(app.ClockTable[0]).path(); }

    qsizetype cleared_ = 0;
    bool stoppableDuringClear = true;
};

TEST_F(ClockingSinkTest, SavesThenClearsAndHoldsStopOffOnlyDuringTheClear) {
    auto sink = open();
    app.flags.StopRequested = true;
    const SinkResult result = sink->take(clockings({1, 2, 2, 3}), clearing());
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.cleared);
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.repeated, 1);
    EXPECT_EQ(cleared_, 4);
    EXPECT_FALSE(stoppableDuringClear);
    EXPECT_TRUE(app.flags.stopTakesEffect());
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1, 2, 3}));
}

// A clear whose answer was lost, a clock that confirmed a clear and kept its records, a kill
// between the save and the clear: the next download gets the same records again, and so may
// the one after, whatever the downloads between them were told.
TEST_F(ClockingSinkTest, RecordsServedAgainByALaterDownloadAreClearedNotWrittenTwice) {
    {
        auto first = open();
        const SinkResult result = first->take(clockings({1, 2}), clearing(false));
        EXPECT_TRUE(result.saved);
        EXPECT_FALSE(result.cleared);
        EXPECT_EQ(result.failure, u"no answer"_s);
    }
    {
        // A clock just restarted, or busy, says once that it holds nothing.
        auto told = open();
        EXPECT_TRUE(told->save({}).saved);
    }
    {
        auto second = open();
        const SinkResult result = second->take(clockings({1, 2, 3}), clearing());
        EXPECT_EQ(result.written, 1);
        EXPECT_EQ(result.repeated, 2);
        EXPECT_EQ(cleared_, 5);
    }
    auto third = open();
    EXPECT_EQ(third->take(clockings({1, 2, 3, 4}), clearing()).written, 1);
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1, 2, 3, 4}));
}

// A record its family keeps out goes to the reject file with its reason and the clock's
// address, in the same save as the lines the export refuses, and is cleared with the block.
TEST_F(ClockingSinkTest, RecordsTheFamilyKeepsOutGoToTheRejectFileWithTheSave) {
    QList<SinkRecord> block = clockings({1, 2, 3});
    block[1].rejectReason = u"the time 05/03/2031 08:30:00, ahead"_s;
    block[2].line = u"0001.0002,I,3\",05/03/2024,08:30:00,,,,,,"_s;
    {
        auto sink = open();
        const SinkResult result = sink->take(block, clearing());
        EXPECT_TRUE(result.saved);
        EXPECT_TRUE(result.cleared);
        EXPECT_EQ(result.written, 1);
        EXPECT_EQ(result.rejected, 2);
        EXPECT_EQ(cleared_, 3);
    }
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1}));
    const QByteArray rejected = dataFile(u"Rejected_Transactions.txt"_s);
    EXPECT_TRUE(rejected.contains("31/01/2024 08:30:05 - clock 0001.0002 - the time 05/03/2031 "
                                  "08:30:00, ahead - " +
                                  clocking(2).line.toLatin1() + "\r\n"))
        << rejected.constData();
    EXPECT_TRUE(rejected.contains("0001.0002,I,3\",05/03/2024")) << rejected.constData();
    EXPECT_EQ(rejected.count("\r\n"), 2);

    // A rerun skips them all: they are in the pending record. The one its family keeps out
    // never reached the payroll file, so it is not among those left out as saved before.
    auto again = open();
    const SinkResult rerun = again->take(block, clearing());
    EXPECT_EQ(rerun.written + rerun.rejected, 0);
    EXPECT_EQ(rerun.repeated, 2);
    EXPECT_EQ(rerun.keptOutBefore, 1);
}

// Only time takes an identity out of the pending record: a record served again after the
// window is a new clocking (a clock that starts its IDs again), and the file is rewritten
// without the identities that passed it.
TEST_F(ClockingSinkTest, AnIdentityIsForgottenOnceItsWindowHasPassed) {
    const QDateTime start = platform::Clock::nowUtc();
    open()->take(clockings({1}), clearing());
    platform::Clock::advance(std::chrono::days(PendingRecord::RetentionDays - 1));
    open()->take(clockings({2}), clearing());
    platform::Clock::advance(std::chrono::days(2));
    auto sink = open();
    const SinkResult result = sink->take(clockings({1, 2}), clearing());
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(result.repeated, 1);
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1, 2, 1}));
    // 1 saved anew, and 2 renewed, as it was met again.
    const QByteArray pending = folder.readFile(QFileInfo(pendingPath()).fileName());
    EXPECT_EQ(pending.count('\n'), 3) << pending.toStdString();
    EXPECT_FALSE(pending.contains(QByteArray::number(start.toSecsSinceEpoch()) + " 1\n"));
}

// A device that never lets its records go serves them on every run, for as long as it likes:
// each meeting more than a day after the last renews the record, so it is never new again, and
// the file keeps the latest line of each record alone, growing with the records, not the runs.
TEST_F(ClockingSinkTest, ARecordServedOnEveryRunIsRenewedAtMostDailyAndKeptOnce) {
    const auto pendingLineCount = [this] {
        return folder.readFile(QFileInfo(pendingPath()).fileName()).count('\n');
    };
    EXPECT_EQ(open()->take(clockings({1, 2}), clearing(false)).written, 2);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(open()->take(clockings({1, 2}), clearing(false)).repeated, 2);
    EXPECT_EQ(pendingLineCount(), 2) << "met again the same day: nothing renewed";
    for (int day = 1; day <= 2 * PendingRecord::RetentionDays; ++day) {
        platform::Clock::advance(std::chrono::hours(25));
        SCOPED_TRACE(day);
        EXPECT_EQ(open()->take(clockings({1, 2}), clearing(false)).repeated, 2);
        EXPECT_LE(pendingLineCount(), 4);
    }
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1, 2}));
}

// A record written before identities carried their save time holds the identity alone: it is
// taken as saved at the file's last change.
TEST_F(ClockingSinkTest, ARecordOfIdentitiesAloneCountsFromTheFilesLastChange) {
    const QDateTime now = platform::Clock::nowUtc();
    struct Case {
        qint64 changedDaysAgo;
        qsizetype written;
    };
    for (const Case& test :
         {Case{PendingRecord::RetentionDays - 1, 0}, Case{PendingRecord::RetentionDays + 1, 2}}) {
        SCOPED_TRACE(test.changedDaysAgo);
        folder.writeFile(QFileInfo(pendingPath()).fileName(), "1\n2\n");
        QFile file(pendingPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(now.addDays(-test.changedDaysAgo), QFileDevice::FileModificationTime));
        file.close();
        EXPECT_EQ(open()->take(clockings({1, 2}), clearing()).written, test.written);
    }
}

TEST_F(ClockingSinkTest, ABlockOfOnlyWhatThisDownloadTookIsRefusedUncleared) {
    auto sink = open();
    sink->take(clockings({1, 2}), clearing());
    const SinkResult again = sink->take(clockings({2, 1}), clearing());
    EXPECT_FALSE(again.saved);
    EXPECT_TRUE(again.refused);
    EXPECT_FALSE(again.failure.isEmpty());
    EXPECT_EQ(cleared_, 2);
}

TEST_F(ClockingSinkTest, AFailedSaveWritesNoPendingRecordAndSendsNoClear) {
    app.settings.ClockImportExportDir[0] = folder.filePath(u"missing"_s);
    {
        auto sink = open();
        const SinkResult result = sink->take(clockings({1}), clearing());
        EXPECT_FALSE(result.saved);
        EXPECT_FALSE(result.refused);
        EXPECT_EQ(cleared_, 0);
    }
    useSlot(0, u"TXT"_s);
    auto rerun = open();
    EXPECT_EQ(rerun->take(clockings({1}), clearing()).written, 1);
}

// The device keeps a block whose save failed and serves it again: the same download takes it
// as new, not as one it saved already.
TEST_F(ClockingSinkTest, ABlockWhoseSaveFailedIsTakenWhenServedAgain) {
    app.settings.ClockImportExportDir[0] = folder.filePath(u"missing"_s);
    auto sink = open();
    EXPECT_FALSE(sink->take(clockings({1, 2}), clearing()).saved);
    useSlot(0, u"TXT"_s);
    const SinkResult again = sink->take(clockings({1, 2}), clearing());
    EXPECT_TRUE(again.saved);
    EXPECT_EQ(again.written, 2);
    EXPECT_EQ(again.repeated, 0);
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1, 2}));
}

TEST_F(ClockingSinkTest, ADownloadWithoutClearKeepsNoPendingRecord) {
    ClockingSink::Options withoutClear;
    withoutClear.clears = false;
    for (int run = 0; run < 2; ++run) {
        auto sink = open(withoutClear);
        EXPECT_EQ(sink->save(clockings({1})).written, 1);
    }
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1, 1}));
}

TEST_F(ClockingSinkTest, APendingRecordThatIsNotTheProgramsOwnStopsTheDownload) {
    {
        auto sink = open();
        sink->take(clockings({1}), clearing());
    }
    const QString pending = PendingRecord(app.ClockTable[0]).path();
    ASSERT_EQ(::chown(QFile::encodeName(pending).constData(), 65534, 65534), 0);
    ClockingSink sink(app, app.ClockTable[0], {});
    QString failure;
    EXPECT_FALSE(sink.open(failure));
    EXPECT_TRUE(failure.contains(pending)) << failure.toStdString();
}

TEST_F(ClockingSinkTest, IdentitiesSurviveTheFileWhateverTheyHold) {
    const QStringList odd{u"a\\nb"_s, u"line\nbreak"_s, u"cr\r"_s, u"ü|1700000000000"_s,
                          u"\\@1 x"_s};
    auto sink = open();
    QList<SinkRecord> block;
    for (const QString& identity : odd)
        block << SinkRecord{identity, {}};
    sink->take(block, clearing());
    PendingIdentities loaded;
    QString failure;
    QString rewriteFailure;
    ASSERT_TRUE(PendingRecord(app.ClockTable[0])
                    .load(platform::Clock::nowUtc(), loaded, failure, rewriteFailure));
    EXPECT_EQ(loaded.size(), odd.size());
    for (const QString& identity : odd)
        EXPECT_TRUE(loaded.contains(identity)) << identity.toStdString();
    EXPECT_FALSE(loaded.contains(u"a\nb"_s));
}

TEST_F(ClockingSinkTest, ADeviceClaimingMoreThanADownloadTakesIsStopped) {
    auto sink = open();
    QString reason;
    EXPECT_TRUE(sink->withinCeiling(reason, ClockingSink::MaxRecords));
    EXPECT_FALSE(sink->withinCeiling(reason, 2'000'000'000));
    EXPECT_TRUE(reason.contains(u"kept serving"_s));
}

} // namespace
} // namespace kl::device_common
