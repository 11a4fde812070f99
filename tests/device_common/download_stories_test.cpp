// The stories a download tells across runs, told once here for every family: a device that
// keeps what it served has each record exported once however often it serves it, STOP at any
// step of a download, then a rerun, exports each record once and empties the device, and what
// a device left out of its listings for weeks is exported once when it shows it again, whatever
// this computer's clock read for one run and whatever the device did with clears it
// acknowledged or refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "export/export_fixture.h"
#include "platform/program_folder.h"
#include "scripted_download.h"

namespace kl::device_common {
namespace {

using namespace Qt::StringLiterals;
using Ending = DownloadReport::Ending;

// What a scripted device does with the clear of a saved block.
enum class ClearEffect {
    Done,
    // It answers that it cleared and keeps the records.
    AnsweredNotDone,
    Refused,
    // It keeps the records and its answer never comes.
    Unanswered,
};

// Where STOP is pressed in a download: while the n-th fetch waits (the fetch is broken off),
// once the n-th block is done, while the n-th clear waits.
struct StopInstant {
    enum class At { Nowhere, Fetch, AfterBlock, Clear };
    At at = At::Nowhere;
    int number = 0;

    std::string name() const {
        const char* const where[] = {"nowhere", "in fetch ", "after block ", "in clear "};
        return where[int(at)] + std::to_string(number);
    }
};

// A device holding records, which it serves in blocks of two, oldest first, until its end of
// list, but for those it leaves out of its listings, and lets go of as `effect` says. Each
// download reads it through a DeviceSource; what a download did not have cleared it serves
// again to the next.
struct ScriptedDevice {
    explicit ScriptedDevice(int records, ClearEffect clearEffect = ClearEffect::Done,
                            int nothings = 0)
        : effect(clearEffect), nothingBeforeEach(nothings) {
        for (int card = 1; card <= records; ++card)
            add(card);
    }

    static SinkRecord record(int card) {
        return {QString::number(card), u"0001.0002,I,%1,05/03/2024,08:30:00,,,,,,"_s.arg(card)};
    }
    void add(int card) { held << record(card); }
    // Leaves every record it holds out of its listings but the newest.
    void showOnlyTheNewest() {
        hidden.clear();
        for (qsizetype at = 0; at + 1 < held.size(); ++at)
            hidden << held[at].identity;
    }

    QList<SinkRecord> held;
    // The identities it holds and leaves out of its listings (and so out of its count).
    QSet<QString> hidden;
    ClearEffect effect;
    // Before each block it answers this many times with no record.
    int nothingBeforeEach;
    // Its end of list tells that it served everything it holds; a device whose end of list
    // does not (a listing that records taken in meanwhile shifted) listed itself short.
    bool listsWhole = true;
};

class DeviceSource final : public BlockSource {
public:
    DeviceSource(state::AppContext& app, ScriptedDevice& device, Clearing clearing,
                 const command_run::CancelToken& cancel, StopInstant stop = {})
        : m_app(app), m_device(device), m_clearing(clearing), m_cancel(cancel), m_stop(stop) {
        for (const SinkRecord& record : device.held) {
            if (!device.hidden.contains(record.identity))
                m_listing << record;
        }
    }

    Fetched fetch(FetchedBlock& block, qsizetype, QString& failure) override {
        if (stopsAt(StopInstant::At::Fetch, ++m_fetches)) {
            failure = u"no answer to fetch %1"_s.arg(m_fetches);
            return Fetched::Failed;
        }
        if (m_nothings++ < m_device.nothingBeforeEach)
            return Fetched::Nothing;
        m_nothings = 0;
        block.records = m_listing.mid(m_next, RecordsPerBlock);
        m_next += block.records.size();
        return block.records.isEmpty() ? Fetched::EndOfList : Fetched::Block;
    }

    ClearAnswer clear(const QList<SinkRecord>& block) override {
        stopsAt(StopInstant::At::Clear, ++m_clears);
        // The clear's wait is one that STOP ends, as a request to a device is: broken off, it
        // clears nothing.
        if (m_cancel.stopped())
            return {false, u"STOP broke clear %1 off"_s.arg(m_clears)};
        if (m_device.effect == ClearEffect::Refused)
            return {false, u"clear %1 refused"_s.arg(m_clears)};
        if (m_device.effect == ClearEffect::Unanswered)
            return {false, u"no answer to clear %1"_s.arg(m_clears)};
        if (m_device.effect == ClearEffect::Done) {
            // A clear after the last block lets go of everything served.
            const QList<SinkRecord> cleared = block.isEmpty() ? m_listing.first(m_next) : block;
            m_device.held.removeIf([&](const SinkRecord& held) {
                return std::any_of(cleared.begin(), cleared.end(), [&](const SinkRecord& record) {
                    return record.identity == held.identity;
                });
            });
        }
        return {true, {}};
    }

    bool clearsAfterLastBlock() const override { return requestsAfterLastBlock(m_clearing); }
    bool listingComplete() const override { return m_device.listsWhole; }

    void blockDone(qint32 number, const FetchedBlock&, const SinkResult&) override {
        stopsAt(StopInstant::At::AfterBlock, number);
    }

private:
    bool stopsAt(StopInstant::At at, int number) {
        const bool now = m_stop.at == at && m_stop.number == number;
        if (now)
            m_app.flags.StopRequested = true;
        return now;
    }

    state::AppContext& m_app;
    ScriptedDevice& m_device;
    const Clearing m_clearing;
    const command_run::CancelToken& m_cancel;
    const StopInstant m_stop;
    // What the device lists in this download.
    QList<SinkRecord> m_listing;
    int m_fetches = 0;
    int m_clears = 0;
    // Where this download's next block starts in its listing.
    qsizetype m_next = 0;
    // Answers with no record since the last block.
    int m_nothings = 0;
};

class DownloadStoryTest : public test::ExportFixture {
protected:
    DownloadStoryTest() { useSlot(0, u"TXT"_s); }

    DownloadReport downloadFrom(ScriptedDevice& device, Clearing clearing, StopInstant stop = {}) {
        test::TestRunSession session(app);
        DeviceSource source(app, device, clearing, session->cancel, stop);
        const DownloadReport report = download(session, source, clearing);
        app.flags.StopRequested = false;
        return report;
    }

    // A new installation: no export and no pending record of a download before.
    void startAfresh() {
        QFile::remove(dataPath(u"Transactions.txt"_s));
        QFile::remove(PendingRecord(app.ClockTable[0]).path());
    }

    // The export holds the lines of cards 1 to `count`, each once.
    void expectEachExportedOnce(int count) {
        const QStringList lines = QString::fromLatin1(dataFile(u"Transactions.txt"_s))
                                      .split(u"\r\n"_s, Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), count);
        for (const SinkRecord& record : ScriptedDevice(count).held)
            EXPECT_EQ(lines.count(record.line), 1) << record.line.toStdString();
    }

    // Moves this computer's clock on to `day` (from the first download's, day 0).
    void moveTo(int day) {
        clock.advance(std::chrono::days(day - m_day));
        m_day = day;
    }

private:
    int m_day = 0;
};

// A device that keeps what it served (it refuses the clear, or answers it and keeps the
// records, or answers so often with nothing before each block that every download ends at
// its ceiling after the first, uncleared, each download being the first the rule ends, none
// reading further for an earlier one) serves it again on every download: met again on day 30
// and on day 46, each record is still known as saved, so each is exported once.
TEST_F(DownloadStoryTest, RecordsServedAgainOnDays30And46AreExportedOnce) {
    const struct {
        const char* name;
        Clearing clearing;
        ClearEffect effect;
        // The records each download saves or leaves out as saved: a refused clear of a block
        // ends the download there.
        int reached;
        int nothingBeforeEach = 0;
    } cases[] = {
        {"each block, clear answered and not done", Clearing::EachBlock,
         ClearEffect::AnsweredNotDone, 6},
        {"each block, clear refused", Clearing::EachBlock, ClearEffect::Refused, 2},
        {"after the last block, clear answered and not done", Clearing::AfterLastBlock,
         ClearEffect::AnsweredNotDone, 6},
        {"after the last block, clear refused", Clearing::AfterLastBlock, ClearEffect::Refused, 6},
        {"after the last block, 999 answers of nothing before each block", Clearing::AfterLastBlock,
         ClearEffect::Done, 2, 999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ScriptedDevice device(6, c.effect, c.nothingBeforeEach);
        EXPECT_EQ(downloadFrom(device, c.clearing).saved, c.reached);
        int day = 0;
        for (const int next : {30, 46}) {
            clock.advance(std::chrono::days(next - day));
            day = next;
            SCOPED_TRACE(day);
            forgetHowFarRuleEndedDownloadsRead(app.ClockTable[0]);
            const DownloadReport again = downloadFrom(device, c.clearing);
            EXPECT_EQ(again.saved, 0);
            EXPECT_EQ(again.repeated, c.reached);
            expectEachExportedOnce(c.reached);
        }
        EXPECT_EQ(device.held.size(), 6);
    }
}

// STOP at every step of a download (while a fetch waits, once a block is done, while a clear
// waits), then a rerun: each record is exported once, and the device is left empty.
TEST_F(DownloadStoryTest, StopAtAnyStepThenARerunExportsEachRecordOnce) {
    using At = StopInstant::At;
    // Three blocks, and the fetch that finds the end of the list.
    std::vector<StopInstant> instants;
    for (int number = 1; number <= 4; ++number)
        instants.push_back({At::Fetch, number});
    for (int number = 1; number <= 3; ++number)
        instants.push_back({At::AfterBlock, number});
    for (const Clearing clearing : {Clearing::EachBlock, Clearing::AfterLastBlock}) {
        std::vector<StopInstant> stops = instants;
        for (int number = 1; number <= (clearing == Clearing::EachBlock ? 3 : 1); ++number)
            stops.push_back({At::Clear, number});
        for (const StopInstant& stop : stops) {
            SCOPED_TRACE(testing::Message()
                         << (clearing == Clearing::EachBlock ? "each block" : "after the last")
                         << ", STOP " << stop.name());
            startAfresh();
            ScriptedDevice device(6);
            EXPECT_NE(downloadFrom(device, clearing, stop).ending, Ending::Failed);
            EXPECT_TRUE(downloadFrom(device, clearing).complete());
            expectEachExportedOnce(6);
            EXPECT_TRUE(device.held.isEmpty());
        }
    }
}

// A download that saved what the device served, cleared or not, and listed it whole, leaves
// no save journal in the program folder: each save's journal goes with its save.
TEST_F(DownloadStoryTest, ADownloadLeavesNoSaveJournalBehind) {
    for (const Clearing clearing :
         {Clearing::EachBlock, Clearing::AfterLastBlock, Clearing::None}) {
        SCOPED_TRACE(int(clearing));
        startAfresh();
        ScriptedDevice device(6);
        EXPECT_TRUE(downloadFrom(device, clearing).complete());
        expectEachExportedOnce(6);
        EXPECT_FALSE(QFile::exists(platform::programPath(u"SaveInProgress.journal"_s)));
    }
}

// A device that acknowledges every clear and keeps everything, and from the next day on leaves
// two of its six records out of its listings, serving the other four again every day: those it
// served again show that none of its clears was carried out, so the pending record keeps the
// two. Shown again after 49 days, each record is exported once.
TEST_F(DownloadStoryTest, AClearUndoneByWhatTheDeviceServesAgainLetsNothingBeForgotten) {
    for (const Clearing clearing : {Clearing::EachBlock, Clearing::AfterLastBlock}) {
        SCOPED_TRACE(clearing == Clearing::EachBlock ? "each block" : "after the last block");
        startAfresh();
        moveTo(0);
        ScriptedDevice device(6, ClearEffect::AnsweredNotDone);
        EXPECT_TRUE(downloadFrom(device, clearing).complete());
        device.hidden = {u"5"_s, u"6"_s};
        for (int day = 1; day <= 48; ++day) {
            moveTo(day);
            EXPECT_TRUE(downloadFrom(device, clearing).complete()) << day;
        }
        moveTo(49);
        device.hidden.clear();
        EXPECT_TRUE(downloadFrom(device, clearing).complete());
        expectEachExportedOnce(6);
    }
}

// A device cleared after its last block acknowledges the clear and keeps every record, and serves
// them all again to the next download: it keeps what it acknowledged when the download that
// sent the clear listed it whole. When that download listed it short (its end of list did not
// tell that it served everything it holds), what it serves again may be records that clear never
// took, so the verdict is not given. Either way each record is exported once.
TEST_F(DownloadStoryTest, KeptWhatItClearedIsSaidOnlyAfterTheClearOfAWholeListing) {
    for (const bool listsWhole : {true, false}) {
        SCOPED_TRACE(listsWhole ? "listed whole" : "listed short");
        startAfresh();
        ScriptedDevice device(6, ClearEffect::AnsweredNotDone);
        device.listsWhole = listsWhole;
        const DownloadReport cleared = downloadFrom(device, Clearing::AfterLastBlock);
        ASSERT_TRUE(cleared.complete()) << cleared.failure.toStdString();
        EXPECT_FALSE(cleared.clearKept);

        const DownloadReport again = downloadFrom(device, Clearing::AfterLastBlock);
        EXPECT_EQ(again.repeated, 6);
        EXPECT_EQ(again.clearKept, listsWhole);
        EXPECT_EQ(downloadVerdict(again).reason.contains(KeptWhatItCleared), listsWhole)
            << downloadVerdict(again).reason.toStdString();
        expectEachExportedOnce(6);
    }
}

// A device that acknowledges its clears and keeps its records shows only its newest record in
// each listing, so it serves nothing again. This computer's clock reads wrong for one download
// (47 days or a year ahead, a year behind) and right again after it: nothing the device holds
// is forgotten, and when it shows everything again each record is exported once.
TEST_F(DownloadStoryTest, AClockWrongForOneDownloadHasNothingForgotten) {
    for (const int wrongBy : {47, 365, -365}) {
        SCOPED_TRACE(wrongBy);
        startAfresh();
        moveTo(0);
        ScriptedDevice device(2, ClearEffect::AnsweredNotDone);
        EXPECT_TRUE(downloadFrom(device, Clearing::EachBlock).complete());
        int card = 3;
        for (const int day : {wrongBy, 1, 2, 3}) {
            moveTo(day);
            device.add(card++);
            device.showOnlyTheNewest();
            EXPECT_TRUE(downloadFrom(device, Clearing::EachBlock).complete()) << day;
        }
        moveTo(4);
        device.hidden.clear();
        EXPECT_TRUE(downloadFrom(device, Clearing::EachBlock).complete());
        expectEachExportedOnce(card - 1);
    }
}

// The device keeps record 1 out of its listings from the day after it served it, and gets a
// new record each day, which it lists alone. Its clears are refused, or their answer never
// comes, until day 10, and carried out from then on: the days of record 1 count from day 10,
// the first clear the device acknowledged after it served it, so on day 50 it is still known.
TEST_F(DownloadStoryTest, TheDaysOfARecordCountFromItsFirstAcknowledgedClear) {
    for (const ClearEffect refusal : {ClearEffect::Refused, ClearEffect::Unanswered}) {
        SCOPED_TRACE(refusal == ClearEffect::Refused ? "refused" : "unanswered");
        startAfresh();
        moveTo(0);
        ScriptedDevice device(1, refusal);
        downloadFrom(device, Clearing::AfterLastBlock);
        for (int day = 1; day < 50; ++day) {
            moveTo(day);
            device.add(day + 1);
            device.showOnlyTheNewest();
            device.effect = day < 10 ? refusal : ClearEffect::Done;
            downloadFrom(device, Clearing::AfterLastBlock);
        }
        moveTo(50);
        device.hidden.clear();
        downloadFrom(device, Clearing::AfterLastBlock);
        expectEachExportedOnce(50);
    }
}

// The pending record holds a time ahead of this computer's clock, a line saved when the clock
// read wrong: an hour ahead, twenty years ahead, 9999999999 (the year 2286) or the largest
// number. A whole listing then tells nothing of how long the device went without a record: it
// forgets nothing and is not noted. New lines take the record's time while it is a clock's
// reading wrong for a while (an hour), and this computer's time when it is years ahead, never
// the far time nor one that wraps round; such a time is said, as it keeps anything from being
// forgotten.
TEST_F(DownloadStoryTest, ATimeAheadInTheRecordForgetsNothingAndAFarOneStampsNoNewLine) {
    const qint64 now = platform::Clock::nowUtc().toSecsSinceEpoch();
    const struct {
        const char* name;
        qint64 ahead;
        qint64 newLinesAt;
    } cases[] = {
        {"an hour ahead", now + 3600, now + 3600},
        {"twenty years ahead", now + 20LL * 366 * 24 * 3600, now},
        {"the year 2286", 9'999'999'999LL, now},
        {"the largest number", std::numeric_limits<qint64>::max(), now},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        QFile::remove(folder.filePath(u"Logs/General Logs/Audit_20240131.log"_s));
        const QByteArray ahead = "\\@" + QByteArray::number(c.ahead) + " saved-ahead\n";
        folder.writeFile(QFileInfo(PendingRecord(app.ClockTable[0]).path()).fileName(), ahead);
        ScriptedDevice device(3);
        EXPECT_TRUE(downloadFrom(device, Clearing::EachBlock).complete());

        const QByteArray record =
            folder.readFile(QFileInfo(PendingRecord(app.ClockTable[0]).path()).fileName());
        ASSERT_TRUE(record.startsWith(ahead)) << record.toStdString();
        const QList<QByteArray> added = record.mid(ahead.size()).split('\n');
        for (const QByteArray& line : added.first(added.size() - 1))
            EXPECT_TRUE(line.startsWith("\\@" + QByteArray::number(c.newLinesAt) + ' ') ||
                        line.startsWith("\\@" + QByteArray::number(c.newLinesAt) + ':'))
                << line.toStdString();
        EXPECT_FALSE(record.contains(":listed")) << record.toStdString();
        EXPECT_EQ(logged(u"holds the time \\@"_s + QString::number(c.ahead)), c.newLinesAt == now)
            << logTexts().join('\n').toStdString();
    }
}

} // namespace
} // namespace kl::device_common
