#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include <QFile>
#include <QFileInfo>

#include "device_common/clocking_sink.h"
#include "export/export_fixture.h"
#include "platform/clock.h"
#include "support/earlier_versions.h"
#include "support/test_run_session.h"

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
            QString failure;
            QString archiveFailure;
            EXPECT_TRUE(sink->flushSaved(failure, archiveFailure)) << failure.toStdString();
            delete sink;
        }
    };
    using Download = std::unique_ptr<ClockingSink, FlushedAtTheEnd>;

    Download open(ClockingSink::Options options = {}) {
        Download sink(new ClockingSink(session.clockings(), *session, std::move(options)));
        QString failure;
        EXPECT_TRUE(sink->open(failure)) << failure.toStdString();
        return sink;
    }

    // A clear that records what it was handed and answers `cleared`.
    std::function<ClearAnswer(const QList<SinkRecord>&)> clearing(bool cleared = true) {
        return [this, cleared](const QList<SinkRecord>& block) {
            cleared_ += block.size();
            stoppedDuringClear = session->stopped();
            return ClearAnswer{cleared, cleared ? QString() : u"no answer"_s};
        };
    }

    QString pendingPath() const { return PendingRecord(app.ClockTable[0]).path(); }

    test::TestRunSession session{app};
    qsizetype cleared_ = 0;
    bool stoppedDuringClear = false;
};

// STOP asked before the block comes: the save reads no STOP and is whole; the clear sees it,
// and one it broke off leaves the block saved and uncleared.
TEST_F(ClockingSinkTest, SavesWholeWhateverStopSaysAndLeavesStopToTheClear) {
    auto sink = open();
    app.flags.StopRequested = true;
    const SinkResult result = sink->take(clockings({1, 2, 2, 3}), clearing(false));
    EXPECT_TRUE(result.saved);
    EXPECT_FALSE(result.cleared);
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.repeated, 0);
    EXPECT_EQ(result.listedAgain, 1);
    EXPECT_EQ(cleared_, 4);
    EXPECT_TRUE(stoppedDuringClear);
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

    // A rerun skips them all: they are in the pending record, the family's kept out as kept
    // aside.
    auto again = open();
    const SinkResult rerun = again->take(block, clearing());
    EXPECT_EQ(rerun.repeated + rerun.repeatedAside, 3);
    EXPECT_GE(rerun.repeatedAside, 1);
}

// A clock whose clears keep failing, or that confirms a clear and keeps its records, still
// holds them however long the site waits before the next download: time takes nothing out of
// the pending record, and a device serving its records on every run adds a line for each at
// most once a day, so that its days count from the last day it served them, beside the one
// that says the clock holds what it served.
TEST_F(ClockingSinkTest, TimeAloneForgetsNothing) {
    const auto pendingLineCount = [this] {
        return folder.readFile(QFileInfo(pendingPath()).fileName()).count('\n');
    };
    EXPECT_EQ(open()->take(clockings({1, 2}), clearing(false)).written, 2);
    for (const int days : {1, 46, 400}) {
        SCOPED_TRACE(days);
        platform::Clock::advance(std::chrono::days(days));
        for (int sameDay = 0; sameDay < 2; ++sameDay) {
            const SinkResult result = open()->take(clockings({1, 2}), clearing(false));
            EXPECT_EQ(result.written, 0);
            EXPECT_EQ(result.repeated, 2);
        }
    }
    EXPECT_EQ(pendingLineCount(), 2 + 1 + 3 * 2);
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1, 2}));
}

// Records written by earlier versions, the identity alone or with its save time, and those
// renewed since, are read as saved, whatever their age.
TEST_F(ClockingSinkTest, PendingRecordsOfEarlierFormsAreStillRead) {
    folder.writeFile(QFileInfo(pendingPath()).fileName(),
                     "1\n\\@1000000000 2\n\\@1000000000 3\n\\@1000090000 3\n");
    QFile file(pendingPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(platform::Clock::nowUtc().addDays(-400),
                                 QFileDevice::FileModificationTime));
    file.close();
    const SinkResult result = open()->take(clockings({1, 2, 3, 4}), clearing());
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(result.repeated, 3);
}

// An identity is whatever text a device sends: one that reads like the end of a line of the
// clock's clears is an identity still, saved once.
TEST_F(ClockingSinkTest, IdentitiesLikeTheClocksClearsAreSavedOnce) {
    QList<SinkRecord> block = clockings({1, 2});
    block[0].identity = u":held"_s;
    block[1].identity = u":cleared"_s;
    EXPECT_EQ(open()->take(block, clearing(false)).written, 2);
    EXPECT_EQ(open()->take(block, clearing(false)).repeated, 2);
}

// A record earlier versions named otherwise is saved under both its names; one a pending record
// knows by either name alone is left out as saved and written under the other too, so that
// neither version takes it for new.
TEST_F(ClockingSinkTest, ARecordWithAnEarlierIdentityIsKnownAndWrittenUnderBoth) {
    const auto withEarlier = [](int card) {
        SinkRecord record = clocking(card);
        record.earlierIdentity = record.identity + u".0"_s;
        return record;
    };
    EXPECT_EQ(open()->take({withEarlier(1)}, clearing(false)).written, 1);
    folder.writeFile(QFileInfo(pendingPath()).fileName(),
                     folder.readFile(QFileInfo(pendingPath()).fileName()) + "2\n3.0\n");
    const SinkResult result =
        open()->take({withEarlier(1), withEarlier(2), withEarlier(3)}, clearing(false));
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.repeated, 3);
    const QSet<QString> held = test::pendingRecordIdentities(pendingPath());
    EXPECT_EQ(held, QSet<QString>({u"1"_s, u"1.0"_s, u"2"_s, u"2.0"_s, u"3"_s, u"3.0"_s}));
}

// Whole listings of everything the device holds, 46 and 47 days after a download had the
// device acknowledge the clear of records it served, show that the device no longer holds
// them: the second forgets them, and keeps what those downloads met or saved, each once, and
// a record saved the next day whose clear the device refused.
TEST_F(ClockingSinkTest, WholeListingsOnTwoDaysForgetWhatTheDeviceNoLongerServes) {
    const QString name = QFileInfo(pendingPath()).fileName();
    {
        auto sink = open();
        EXPECT_EQ(sink->take(clockings({1, 3}), clearing()).written, 2);
        sink->noteCleared();
    }
    clock.advance(std::chrono::days(1));
    EXPECT_EQ(open()->take(clockings({2}), clearing(false)).written, 1);
    {
        // An entry of an earlier form for 2, met again, is kept once.
        QFile file(pendingPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("2\n");
    }
    clock.advance(std::chrono::days(45));
    for (const int card : {4, 5}) {
        auto sink = open();
        const SinkResult result = sink->take(clockings({2, card}), clearing());
        EXPECT_EQ(result.written, 1);
        EXPECT_EQ(result.repeated, 1);
        EXPECT_EQ(sink->forgetUnmet(), QString());
        PendingIdentities identities;
        QString failure;
        ASSERT_TRUE(PendingRecord(app.ClockTable[0]).load(identities, failure));
        EXPECT_EQ(identities.contains(u"1"_s), card == 4);
        clock.advance(std::chrono::days(1));
    }
    const QByteArray pending = folder.readFile(name);
    // Lines of identities hold a blank; those of the clock's clears do not.
    EXPECT_EQ(pending.count(' '), 3) << pending.constData();
    EXPECT_TRUE(pending.contains(" 2\n") && pending.contains(" 4\n") && pending.contains(" 5\n"))
        << pending.constData();
    // What it forgot is new when a device serves it again; what it kept is not.
    EXPECT_EQ(open()->take(clockings({1, 2, 3, 4, 5}), clearing()).written, 2);
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1, 3, 2, 4, 5, 1, 3}));
    EXPECT_TRUE(QFileInfo(folder.filePath(name)).permissions() ==
                (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser));
}

// A record an earlier version wrote says nothing of the clock's clears, and its clock may still
// hold what it saved: its identities count their days from the first clear the clock
// acknowledged since, however old their lines. Whole listings without them, each of a new
// record cleared, keep them on that day, 45 and 46 days on, and forget them on the 47th, the
// day after a listing more than 45 days on.
TEST_F(ClockingSinkTest, AnEarlierVersionsRecordCountsItsDaysFromTheNextAcknowledgedClear) {
    const QByteArray longAgo = PendingRecord::savedStamp(platform::Clock::nowUtc().addDays(-400));
    folder.writeFile(QFileInfo(pendingPath()).fileName(), longAgo + "1\n" + longAgo + "2\n");
    const struct {
        int days;
        bool kept;
    } listings[] = {{0, true}, {45, true}, {1, true}, {1, false}};
    int card = 3;
    for (const auto& listing : listings) {
        clock.advance(std::chrono::days(listing.days));
        {
            auto sink = open();
            EXPECT_TRUE(sink->take(clockings({card++}), clearing()).cleared);
            sink->noteCleared();
            EXPECT_EQ(sink->forgetUnmet(), QString());
        }
        PendingIdentities identities;
        QString failure;
        ASSERT_TRUE(PendingRecord(app.ClockTable[0]).load(identities, failure));
        EXPECT_EQ(identities.contains(u"1"_s), listing.kept);
        EXPECT_EQ(identities.contains(u"2"_s), listing.kept);
    }
}

// A named device (one that acknowledges a record by its name) serves a record without a name on
// every run, which no acknowledgement can take: that tells nothing of its clears, and whole
// listings 46 and 47 days after one it acknowledged still forget what it no longer serves.
TEST_F(ClockingSinkTest, ARecordNoClearNamesLeavesTheClearsCounting) {
    ClockingSink::Options named;
    named.named = true;
    const auto record = [](int card, const QString& name) {
        SinkRecord made = clocking(card);
        made.name = name;
        return made;
    };
    const SinkRecord unnamed = record(9, {});
    {
        auto sink = open(named);
        EXPECT_TRUE(sink->take({record(1, u"1"_s), unnamed}, clearing()).cleared);
        sink->noteCleared();
    }
    clock.advance(std::chrono::days(46));
    for (const int card : {2, 3}) {
        auto sink = open(named);
        EXPECT_EQ(sink->take({unnamed, record(card, QString::number(card))}, clearing()).written,
                  1);
        sink->noteCleared();
        EXPECT_EQ(sink->forgetUnmet(), QString());
        clock.advance(std::chrono::days(1));
    }
    PendingIdentities identities;
    QString failure;
    ASSERT_TRUE(PendingRecord(app.ClockTable[0]).load(identities, failure));
    EXPECT_FALSE(identities.contains(u"1"_s));
    EXPECT_TRUE(identities.contains(u"9"_s));
}

// A clock that acknowledges every clear and keeps its records, downloaded over and over with
// whole listings, ten times a day: its record keeps each identity once, with a few lines of
// the clock's clears, whatever the number of downloads.
TEST_F(ClockingSinkTest, TheRecordOfAClockThatKeepsWhatItClearsStaysSmall) {
    for (int run = 0; run < 40; ++run) {
        if (run % 10 == 0)
            clock.advance(std::chrono::days(1));
        auto sink = open();
        EXPECT_TRUE(sink->take(clockings({1, 2}), clearing()).cleared);
        sink->noteCleared();
        EXPECT_EQ(sink->forgetUnmet(), QString());
    }
    const QByteArray pending = folder.readFile(QFileInfo(pendingPath()).fileName());
    EXPECT_LT(pending.count('\n'), 16) << pending.constData();
    EXPECT_EQ(dataFile(u"Transactions.txt"_s), lines({1, 2}));
}

// A record kept in the reject file that the device serves again went to no payroll file: it
// is left out as kept aside before, never as saved before, whether its family kept it out or
// the payroll format refused it; and each record is counted once in a download, however often
// the device serves it.
TEST_F(ClockingSinkTest, ARecordKeptAsideIsNotCountedAsSavedWhenServedAgain) {
    for (const bool refusedByTheFormat : {false, true}) {
        SCOPED_TRACE(refusedByTheFormat ? "refused by the format" : "kept out by the family");
        QFile::remove(pendingPath());
        QFile::remove(dataPath(u"Rejected_Transactions.txt"_s));
        QList<SinkRecord> block = clockings({1, 2});
        if (refusedByTheFormat)
            block[1].line.replace(u"08:30:00"_s, u"25:30:00"_s);
        else
            block[1].rejectReason = u"no time"_s;
        {
            auto sink = open();
            const SinkResult first = sink->take(block, clearing(false));
            EXPECT_EQ(first.written, 1);
            EXPECT_EQ(first.rejected, 1);
            // Served again within the download: counted there already.
            const SinkResult within = sink->take(block + clockings({3}), clearing(false));
            EXPECT_EQ(within.repeated, 0);
            EXPECT_EQ(within.repeatedAside, 0);
            EXPECT_EQ(within.listedAgain, 2);
        }
        // Served twice in the next download.
        auto sink = open();
        const SinkResult again = sink->take(block + block, clearing(false));
        EXPECT_EQ(again.written, 0);
        EXPECT_EQ(again.rejected, 0);
        EXPECT_EQ(again.repeated, 1);
        EXPECT_EQ(again.repeatedAside, 1);
        EXPECT_EQ(again.listedAgain, 2);
        EXPECT_EQ(dataFile(u"Rejected_Transactions.txt"_s).count("\r\n"), 1);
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
    ClockingSink sink(session.clockings(), *session, {});
    QString failure;
    EXPECT_FALSE(sink.open(failure));
    EXPECT_TRUE(failure.contains(pending)) << failure.toStdString();
}

TEST_F(ClockingSinkTest, IdentitiesSurviveTheFileWhateverTheyHold) {
    const QStringList odd{u"a\\nb"_s,           u"line\nbreak"_s, u"cr\r"_s,
                          u"ü|1700000000000"_s, u"\\@1 x"_s,      u"tab\t|bell\a"_s};
    auto sink = open();
    QList<SinkRecord> block;
    for (const QString& identity : odd)
        block << SinkRecord{identity, {}};
    sink->take(block, clearing());
    PendingIdentities loaded;
    QString failure;
    ASSERT_TRUE(PendingRecord(app.ClockTable[0]).load(loaded, failure));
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
