// The pending record's rewrite cut short by a crash: the next start recognises what it left and
// removes it, and leaves a copy the user keeps beside the record alone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include "device_common/pending_record.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "program/program_start.h"
#include "state/app_context.h"
#include "support/callgrind_counts.h"
#include "support/generous_wait.h"
#include "support/peak_memory.h"
#include "support/temp_program_folder.h"

namespace kl::device_common {
namespace {

using namespace Qt::StringLiterals;

constexpr int Identities = 200'000;

class PendingRecordRewriteTest : public ::testing::Test {
protected:
    PendingRecordRewriteTest() {
        clock.SiteNumber = u"1"_s;
        clock.ClockNumber = u"2"_s;
        app.settings.ClockImportExportDir[0] = folder.filePath(u"Data"_s);
        QDir().mkpath(app.settings.ClockImportExportDir[0]);
    }

    // The clock's clear acknowledged 60 days ago, and a whole listing of yesterday: a whole
    // listing today forgets what no download met since that clear.
    static QByteArray clearedLongAgo() {
        const QDateTime longAgo = platform::Clock::nowUtc().addDays(-60);
        return ClearHistory::heldLine(longAgo) + ClearHistory::clearedLine(longAgo) +
               ClearHistory::listedLine(platform::Clock::nowUtc().addDays(-1));
    }

    // A record large enough for its rewrite to take a while, one identity of which no download
    // met for 60 days, since its clock acknowledged a clear: a whole listing that does not show
    // it forgets it.
    QByteArray largeRecord() const {
        const QDateTime longAgo = platform::Clock::nowUtc().addDays(-60);
        QByteArray lines = clearedLongAgo();
        const QByteArray recent = PendingRecord::savedStamp(platform::Clock::nowUtc().addDays(-2));
        for (int n = 0; n < Identities; ++n)
            PendingRecord::appendLine(lines, u"%1|2024-03-05T08:30:00"_s.arg(n), recent);
        PendingRecord::appendLine(lines, u"unmet"_s, PendingRecord::savedStamp(longAgo));
        return lines;
    }

    // The files beside the record whose names start with the record's, the record left out.
    QStringList besideTheRecord() const {
        const QString name = QFileInfo(PendingRecord(clock).path()).fileName();
        return QDir(folder.path()).entryList({name + u".*"_s}, QDir::Files | QDir::Hidden);
    }

    // A child process that rewrites the record over and over, each time with the unmet identity
    // put back, until it is killed.
    pid_t startRewriting(const QByteArray& record) const {
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        const PendingRecord pending(clock);
        const QByteArray unmet = record.mid(record.lastIndexOf('\n', record.size() - 2) + 1);
        for (;;) {
            QFile file(pending.path());
            if (!file.open(QIODevice::Append) || file.write(unmet) < 0)
                ::_exit(2);
            file.close();
            PendingIdentities identities;
            QString failure;
            if (!pending.load(identities, failure) ||
                !pending.forgetUnmet(identities, platform::Clock::nowUtc(), failure))
                ::_exit(3);
        }
    }

    test::TempProgramFolder folder;
    state::AppContext app;
    model::ClockRecord clock;
};

// The child is stopped while its rewrite's temporary file stands beside the record, and killed
// there; the next start removes the temporary and keeps the user's copy.
TEST_F(PendingRecordRewriteTest, AKillInsideTheRewriteLeavesNoTemporaryForGood) {
    const QByteArray record = largeRecord();
    const QString name = QFileInfo(PendingRecord(clock).path()).fileName();
    folder.writeFile(name, record);
    folder.writeFile(name + u".backup"_s, "kept by the administrator");
    const pid_t child = startRewriting(record);
    ASSERT_GT(child, 0);
    bool caught = false;
    for (QDeadlineTimer deadline(test::GenerousWaitMs); !caught && !deadline.hasExpired();) {
        if (besideTheRecord().size() < 2)
            continue;
        ::kill(child, SIGSTOP);
        caught = besideTheRecord().size() == 2;
        if (!caught)
            ::kill(child, SIGCONT);
    }
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(caught) << "no rewrite was caught under way";

    program::removeInterruptedReplacements(app, std::chrono::system_clock::now() +
                                                    std::chrono::seconds(1));
    EXPECT_EQ(besideTheRecord().join(u", "_s), name + u".backup"_s);
    EXPECT_EQ(folder.readFile(name + u".backup"_s), "kept by the administrator");
    PendingIdentities identities;
    QString failure;
    ASSERT_TRUE(PendingRecord(clock).load(identities, failure)) << failure.toStdString();
    EXPECT_GE(identities.size(), Identities);
}

// Every form of line a version wrote is read to its identity, what became of it and its day:
// stamps in the form written today as in any other the program reads as a number, and the
// file's own time for a line whose stamp is no number or that has none.
TEST_F(PendingRecordRewriteTest, EachFormOfLineIsReadToItsIdentityAndDay) {
    constexpr qint64 Day = 20'000;
    constexpr qint64 FileDay = 20'100;
    const QByteArray seconds = QByteArray::number(Day * 86'400 + 5);
    const QByteArray nextDay = QByteArray::number((Day + 1) * 86'400 + 5);
    struct Case {
        QByteArray line;
        QString identity;
        Held held;
        qint64 day;
    };
    const QList<Case> cases = {
        {"\\@" + seconds + " plain", u"plain"_s, Held::Saved, Day},
        // A stamp like the line's before, but for a digit, and then the same stamp again.
        {"\\@" + nextDay + " next day", u"next day"_s, Held::Saved, Day + 1},
        {"\\@" + nextDay + " next\\\\day", u"next\\day"_s, Held::Saved, Day + 1},
        {"\\@" + seconds + ":aside aside", u"aside"_s, Held::KeptAside, Day},
        {"\\@-86400 before1970", u"before1970"_s, Held::Saved, 0},
        {"\\@+" + seconds + " signed", u"signed"_s, Held::Saved, Day},
        {"\\@" + seconds + "x unreadable", u"unreadable"_s, Held::Saved, FileDay},
        {"\\@1234567890123456789012 toolong", u"toolong"_s, Held::Saved, FileDay},
        {"\\@" + seconds + ":asidex otherMark", u"otherMark"_s, Held::Saved, FileDay},
        {"\\@" + seconds + ":aside", u""_s, Held::Saved, FileDay},
        {"older", u"older"_s, Held::Saved, FileDay},
        {"\\@" + seconds + " two\\nlines\\\\", u"two\nlines\\"_s, Held::Saved, Day},
        {"\\@" + seconds + " with blank", u"with blank"_s, Held::Saved, Day},
    };
    QByteArray record = ClearHistory::heldLine(QDateTime::fromSecsSinceEpoch(Day * 86'400));
    for (const Case& tried : cases)
        record += tried.line + '\n';
    // The last line without its line feed, as a write cut short leaves it.
    record.chop(1);
    const QString name = QFileInfo(PendingRecord(clock).path()).fileName();
    folder.writeFile(name, record);
    QFile file(PendingRecord(clock).path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::fromSecsSinceEpoch(FileDay * 86'400 + 7, QTimeZone::utc()),
                         QFileDevice::FileModificationTime));
    file.close();

    PendingIdentities identities;
    QString failure;
    ASSERT_TRUE(PendingRecord(clock).load(identities, failure)) << failure.toStdString();
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.line.toStdString());
        EXPECT_EQ(identities.held(tried.identity), tried.held);
        // Met on its own day it is due no renewal; a day later it is.
        EXPECT_FALSE(identities.meet(tried.identity, tried.day).renewalDue);
        EXPECT_TRUE(identities.meet(tried.identity, tried.day + 1).renewalDue);
    }
    EXPECT_EQ(identities.size(), cases.size());
}

// An identity saved and kept aside on the same day, in either order: the load and the rewrite
// (after a whole listing that forgets another identity) tell the same of it.
TEST_F(PendingRecordRewriteTest, TheLoadAndTheRewriteKeepTheSameLineOfAnIdentity) {
    const QDateTime longAgo = platform::Clock::nowUtc().addDays(-60);
    const QDateTime recently = platform::Clock::nowUtc().addDays(-2);
    const QByteArray saved = PendingRecord::savedStamp(recently);
    const QByteArray aside = PendingRecord::savedStamp(recently.addSecs(60), true);
    for (const auto& [first, second] : {std::pair(saved, aside), std::pair(aside, saved)}) {
        SCOPED_TRACE(first.toStdString());
        QByteArray record = clearedLongAgo();
        PendingRecord::appendLine(record, u"forgotten"_s, PendingRecord::savedStamp(longAgo));
        PendingRecord::appendLine(record, u"twice"_s, first);
        PendingRecord::appendLine(record, u"twice"_s, second);
        folder.writeFile(QFileInfo(PendingRecord(clock).path()).fileName(), record);
        const PendingRecord pending(clock);
        PendingIdentities loaded;
        QString failure;
        ASSERT_TRUE(pending.load(loaded, failure)) << failure.toStdString();
        const Held held = loaded.held(u"twice"_s);
        ASSERT_TRUE(pending.forgetUnmet(loaded, platform::Clock::nowUtc(), failure));
        PendingIdentities rewritten;
        ASSERT_TRUE(pending.load(rewritten, failure)) << failure.toStdString();
        ASSERT_FALSE(rewritten.contains(u"forgotten"_s));
        EXPECT_EQ(rewritten.held(u"twice"_s), held);
    }
}

// A record whose clock acknowledged a clear 100 days ago and listed the device whole
// yesterday, holding an identity saved then and one saved by a download whose clock read 47
// days ahead: a whole listing today, by a clock that reads earlier than that save, forgets
// nothing; one 47 days on forgets the old identity.
TEST_F(PendingRecordRewriteTest, NothingIsForgottenWhileTheClockReadsEarlierThanTheRecord) {
    const QDateTime now = platform::Clock::nowUtc();
    const QDateTime longAgo = now.addDays(-100);
    QByteArray record = ClearHistory::heldLine(longAgo) + ClearHistory::clearedLine(longAgo);
    PendingRecord::appendLine(record, u"old"_s, PendingRecord::savedStamp(longAgo));
    record += ClearHistory::listedLine(now.addDays(-1));
    PendingRecord::appendLine(record, u"ahead"_s, PendingRecord::savedStamp(now.addDays(47)));
    folder.writeFile(QFileInfo(PendingRecord(clock).path()).fileName(), record);
    const PendingRecord pending(clock);
    for (const auto& [at, kept] : {std::pair(now, true), std::pair(now.addDays(47), false)}) {
        PendingIdentities loaded;
        QString failure;
        ASSERT_TRUE(pending.load(loaded, failure)) << failure.toStdString();
        ASSERT_TRUE(pending.forgetUnmet(loaded, at, failure)) << failure.toStdString();
        ASSERT_TRUE(pending.load(loaded, failure)) << failure.toStdString();
        EXPECT_EQ(loaded.contains(u"old"_s), kept);
        EXPECT_TRUE(loaded.contains(u"ahead"_s));
    }
}

// How far the downloads the end rule ended read: the latest note counts, with the first of its
// row and its time, is no identity, stays through a rewrite that forgets an identity, and goes
// with a whole listing after it. A note an earlier version wrote, of the lines alone, counts as
// the first of its row, at its own time, so the next reads twice as far as it promised.
TEST_F(PendingRecordRewriteTest, HowFarARuleEndedDownloadReadIsKeptUntilAWholeListing) {
    const QDateTime now = platform::Clock::nowUtc();
    const QString name = QFileInfo(PendingRecord(clock).path()).fileName();
    const PendingRecord pending(clock);
    const qint64 firstAt = now.addSecs(-180).toSecsSinceEpoch();
    QByteArray record = clearedLongAgo();
    PendingRecord::appendLine(record, u"forgotten"_s, PendingRecord::savedStamp(now.addDays(-60)));
    record += ClearHistory::ruleEndedLine(now.addSecs(-180), {4'217, 4'217, firstAt}) +
              ClearHistory::ruleEndedLine(now.addSecs(-60), {8'434, 4'217, firstAt});
    folder.writeFile(name, record);
    const auto expectNoted = [&](const PendingIdentities& noted, qint64 latest, qint64 first,
                                 qint64 at) {
        const ClearHistory::RuleEndedReads reads = noted.clears().ruleEndedReads();
        EXPECT_EQ(reads.latest, latest);
        EXPECT_EQ(reads.first, first);
        EXPECT_EQ(reads.firstAt, at);
    };
    PendingIdentities loaded;
    QString failure;
    ASSERT_TRUE(pending.load(loaded, failure)) << failure.toStdString();
    expectNoted(loaded, 8'434, 4'217, firstAt);
    EXPECT_EQ(loaded.size(), 1);

    ASSERT_TRUE(pending.forgetUnmet(loaded, now, failure)) << failure.toStdString();
    ASSERT_TRUE(pending.load(loaded, failure)) << failure.toStdString();
    ASSERT_FALSE(loaded.contains(u"forgotten"_s));
    expectNoted(loaded, 8'434, 4'217, firstAt);

    const qint64 earlierAt = now.addSecs(-30).toSecsSinceEpoch();
    folder.writeFile(name, folder.readFile(name) + "\\@" + QByteArray::number(earlierAt) +
                               ":ruleended:9000\n");
    ASSERT_TRUE(pending.load(loaded, failure)) << failure.toStdString();
    expectNoted(loaded, 9'000, 9'000, earlierAt);
    EXPECT_EQ(loaded.size(), 0);

    // Readers' pace counts from the latest whole listing: a day ago, then now.
    EXPECT_LT(loaded.clears().readersPaceFrom().value_or(0), firstAt);
    folder.writeFile(name, folder.readFile(name) + ClearHistory::listedLine(now));
    ASSERT_TRUE(pending.load(loaded, failure)) << failure.toStdString();
    expectNoted(loaded, 0, 0, 0);
    EXPECT_EQ(loaded.clears().readersPaceFrom(), now.toSecsSinceEpoch());
}

// A record of 20 MB of empty lines around a few identities costs memory for its identities
// alone.
TEST_F(PendingRecordRewriteTest, EmptyLinesCostNoMemory) {
    QByteArray record(20'000'000, '\n');
    for (const char* identity : {"one", "two", "three"})
        record += PendingRecord::savedStamp(platform::Clock::nowUtc()) + identity + "\n" +
                  QByteArray(1'000'000, '\n');
    folder.writeFile(QFileInfo(PendingRecord(clock).path()).fileName(), record);
    record = {};
    ASSERT_TRUE(test::resetPeak());
    const qint64 before = test::peakMiB();
    PendingIdentities loaded;
    QString failure;
    ASSERT_TRUE(PendingRecord(clock).load(loaded, failure)) << failure.toStdString();
    EXPECT_EQ(loaded.size(), 3);
    EXPECT_LT(test::peakMiB() - before, 20);
}

// The load that UndoneClearsAreReadInLinearTime counts, apart from the making of the record.
[[gnu::noinline]] bool loadCounted(const model::ClockRecord& clock, PendingIdentities& loaded,
                                   QString& failure) {
    return PendingRecord(clock).load(loaded, failure);
}

// Loads a record of as many clears as KL_UNDONE_CLEARS says, each undone by a line after them
// all: the run UndoneClearsAreReadInLinearTime counts under callgrind. Left out of plain runs.
TEST_F(PendingRecordRewriteTest, DISABLED_LoadsUndoneClears) {
    const int clears = qEnvironmentVariableIntValue("KL_UNDONE_CLEARS");
    const qint64 first = platform::Clock::nowUtc().addDays(-60).toSecsSinceEpoch();
    QByteArray record;
    for (int n = 0; n < clears; ++n)
        record +=
            ClearHistory::clearedLine(QDateTime::fromSecsSinceEpoch(first + n, QTimeZone::utc()));
    for (int n = 0; n < clears; ++n)
        record += ClearHistory::undoneLine(first + n);
    folder.writeFile(QFileInfo(PendingRecord(clock).path()).fileName(), record);
    PendingIdentities loaded;
    QString failure;
    ASSERT_TRUE(loadCounted(clock, loaded, failure)) << failure.toStdString();
    EXPECT_EQ(loaded.clears().size(), 2 * clears);
}

// A record of many clears, each undone by a line after them all, is read in time linear in its
// lines: 16,000 clears and their undone lines cost about four times the instructions of 4,000
// and theirs, not sixteen. Instructions, as callgrind counts them, are the same on a busy
// machine as on an idle one; the bound lies midway, a factor of two from either.
TEST_F(PendingRecordRewriteTest, UndoneClearsAreReadInLinearTime) {
    EXPECT_TRUE(test::instructionsGrowInProportion(
        u"kl::device_common::(anonymous namespace)::loadCounted(*"_s,
        u"PendingRecordRewriteTest.DISABLED_LoadsUndoneClears"_s, u"KL_UNDONE_CLEARS"_s, 4'000));
}

} // namespace
} // namespace kl::device_common
