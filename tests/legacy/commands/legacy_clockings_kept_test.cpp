// A legacy clock that keeps what it could not clear, against the legacy clock simulator: its
// downloads leave clockings out now and then, for weeks, or while this computer's clock reads
// wrong, stop short of its EOT, or cannot save their last batch, and each clocking still
// reaches the payroll file once.

#include "device_common/pending_record.h"
#include "legacy_branch_fixture.h"
#include "numbered_clockings.h"

#include <QDir>
#include <QFile>

namespace {

using kl::test::expectEachOfTheBatchesExportedOnce;
using kl::test::LegacyBranchTest;
using kl::test::numberedClockings;

constexpr kl::model::CommandCode WithClear = 7;

// A clock whose end transaction is refused, or acknowledged and not carried out, keeps its
// clockings and leaves some out of a download now and then: the listings rotate (all, the
// second half alone, the first half alone, all) or are short once. Each clocking reaches the
// payroll file once, and every run after the first is left out as saved before.
TEST_F(LegacyBranchTest, AClockThatLeavesClockingsOutOfADownloadHasEachExportedOnce) {
    const auto places = [](int from, int to) {
        QStringList list;
        for (int place = from; place <= to; ++place)
            list << QString::number(place);
        return "[" + list.join(',') + "]";
    };
    const QString firstHalf = places(0, 9);
    const QString secondHalf = places(10, 19);
    const struct {
        const char* name;
        QString downloads;
    } listings[] = {
        {"rotating",
         QString(R"([{}, {"leavesOut": %1}, {"leavesOut": %2}, {}])").arg(firstHalf, secondHalf)},
        {"once short", QString(R"([{}, {"leavesOut": %1}, {}])").arg(firstHalf)},
    };
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    for (const char* endTransaction : {"NACK", "ACK"}) {
        for (const auto& listing : listings) {
            SCOPED_TRACE(std::string(listing.name) + ", end transaction " + endTransaction);
            ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 4, "clockings": [%1],
                "replies": {"DLC": %2, "ETP": [{"payload": "%3"}]}})")
                                     .arg(numberedClockings(20), listing.downloads, endTransaction)
                                     .toLatin1()));
            QFile::remove(clockings.exportPath());
            QFile::remove(kl::device_common::PendingRecord(clockTable[0]).path());
            for (int download = 0; download < listing.downloads.count('{'); ++download)
                run(WithClear);
            EXPECT_EQ(exportedCount(), 20);
            const QString exported = exportedText();
            for (int card = 10000; card < 10020; ++card)
                EXPECT_EQ(exported.count(QString::number(card)), 1) << card;
            sim.stop();
        }
    }
}

// A clock that refuses every end transaction holds everything it sent: run 1 saves 20
// clockings, whole downloads on days 23 and 46 leave the first ten out, and on day 47 the
// clock sends all 20 again. The refused clears tell that the clock kept what it sent, so the
// pending record forgets none of it: nothing reaches payroll twice.
TEST_F(LegacyBranchTest, ClockingsLeftOutFor46DaysByAClockRefusingEveryClearAreExportedOnce) {
    QStringList firstHalf;
    for (int place = 0; place < 10; ++place)
        firstHalf << QString::number(place);
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 4, "clockings": [%1],
        "replies": {"DLC": [{}, {"leavesOut": [%2], "times": 2}, {}],
                    "ETP": [{"payload": "NACK"}]}})")
                             .arg(numberedClockings(20), firstHalf.join(','))
                             .toLatin1()));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    int day = 0;
    for (const int next : {0, 23, 46, 47}) {
        pinned.advance(std::chrono::days(next - day));
        day = next;
        run(WithClear);
    }
    EXPECT_EQ(exportedCount(), 20);
    const QString exported = exportedText();
    for (int card = 10000; card < 10020; ++card)
        EXPECT_EQ(exported.count(QString::number(card)), 1) << card;
}

// A clock that acknowledges every end transaction and forgets nothing, and leaves its last two
// clockings out of `hiding` downloads after the first: the DLC steps of its script.
QString hidingTheLastTwo(int hiding) {
    return QString(R"([{}, {"leavesOut": [4, 5], "times": %1}, {}])").arg(hiding);
}

// For 48 days the clock sends its first four clockings again, whose clear it acknowledged and
// did not carry out, and leaves the last two out: on day 49 it sends them, and each reaches the
// payroll file once.
TEST_F(LegacyBranchTest, ClockingsLeftOutFor48DaysByAClockThatClearsNothingAreExportedOnce) {
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 4, "clockings": [%1],
        "replies": {"DLC": %2, "ETP": [{"payload": "ACK"}]}})")
                             .arg(numberedClockings(6), hidingTheLastTwo(48))
                             .toLatin1()));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    for (int day = 0; day <= 49; ++day) {
        run(WithClear);
        pinned.advance(std::chrono::days(1));
    }
    EXPECT_EQ(exportedCount(), 6);
    const QString exported = exportedText();
    for (int card = 10000; card < 10006; ++card)
        EXPECT_EQ(exported.count(QString::number(card)), 1) << card;
}

// This computer's clock reads 47 days, or a year, ahead for the one download that leaves the
// last two clockings out, and right again for the next, which sends them: each is exported
// once.
TEST_F(LegacyBranchTest, AClockAheadForTheDownloadThatLeftClockingsOutForgetsNone) {
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    for (const int ahead : {47, 365}) {
        SCOPED_TRACE(ahead);
        ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 4, "clockings": [%1],
            "replies": {"DLC": %2, "ETP": [{"payload": "ACK"}]}})")
                                 .arg(numberedClockings(6), hidingTheLastTwo(1))
                                 .toLatin1()));
        QFile::remove(clockings.exportPath());
        QFile::remove(kl::device_common::PendingRecord(clockTable[0]).path());
        run(WithClear);
        pinned.advance(std::chrono::days(ahead));
        run(WithClear);
        pinned.advance(std::chrono::days(1 - ahead));
        run(WithClear);
        EXPECT_EQ(exportedCount(), 6);
        const QString exported = exportedText();
        for (int card = 10000; card < 10006; ++card)
            EXPECT_EQ(exported.count(QString::number(card)), 1) << card;
        sim.stop();
    }
}

// The store's folder gone after the first batch of a download: the last batch cannot be saved,
// so no end transaction lets the clock clear; the rerun exports the rest once.
TEST_F(LegacyBranchTest, ALastBatchThatCannotBeSavedSendsNoEndTransaction) {
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1]})")
                             .arg(numberedClockings(6'000))
                             .toLatin1()));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    const QString storePath = storeFolder.path();
    const QString away = storePath + " away";
    // The first batch is the first 14 blocks: it is saved before the 15th is asked for.
    int replies = 0;
    const QMetaObject::Connection goneAt15 =
        QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived, [&] {
            if (++replies == 15) {
                ASSERT_TRUE(QDir().rename(storePath, away));
            }
        });
    run(WithClear);
    QObject::disconnect(goneAt15);
    ASSERT_TRUE(QDir().rename(away, storePath));
    EXPECT_EQ(exportedCount(), 4'200);
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());

    run(WithClear);
    expectEachOfTheBatchesExportedOnce(exportedText());
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
}

// A clock that refuses the end transaction keeps its clockings; 46 days after they were saved
// a download is broken off after its first batch. That listing was not whole, so the pending
// record forgets none of the rest, though no download met it for 46 days: the next download
// exports nothing twice.
TEST_F(LegacyBranchTest, ADownloadBrokenOffBeforeTheEotForgetsNothing) {
    ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": 300, "clockings": [%1],
        "replies": {"ETP": [{"payload": "NACK"}],
                    "NBR": [{"times": 33}, {"close": true, "times": 3}, {}]}})")
                             .arg(numberedClockings(6'000))
                             .toLatin1()));
    addClock("2");
    services.settings.RepeatEnabled = true;
    services.flags.UnattendedMode = true;
    run(WithClear);
    EXPECT_EQ(exportedCount(), 6'000);
    pinned.advance(std::chrono::days(46));
    run(WithClear);
    EXPECT_EQ(received().filter(" NBR ").size(), 20 + 13 + 3);
    run(WithClear);
    EXPECT_EQ(exportedCount(), 6'000);
}

} // namespace
