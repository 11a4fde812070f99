// What the clock's pending record keeps of the clockings the cloud downloads saved, while the
// service lists them again, leaves some out of a listing, and acknowledges without doing.
#include <chrono>

#include "cloud_clocking_fixture.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

// The two downloads: command 24 by pages of "TS<n>", command 7 (version 1) by a list of Ids.
struct Download {
    const char* name;
    bool paged;
    kl::model::CommandCode command;

    QString connection() const {
        return paged ? u"Tempovant Cloud APIv2"_s : u"Tempovant Cloud APIv1(Pull)"_s;
    }
    QString acknowledgement() const {
        return paged ? u"/APIv2/rest/Timesheets/TimeStamps"_s
                     : u"/APIv1/rest/Timesheets/UpdateTimeStamps"_s;
    }
    // The scenario member that has the simulator make up `count` clockings.
    QString generated(int count) const {
        return u"\"%1\": %2"_s.arg(paged ? u"generateTimeStamps"_s : u"generateV1TimeStamps"_s)
            .arg(count);
    }
    QString clockingName(int n) const { return paged ? u"TS%1"_s.arg(n) : QString::number(n); }
    // The names of clockings `first` to `last` as a JSON array.
    QString names(int first, int last) const {
        QStringList listed;
        for (int n = first; n <= last; ++n)
            listed << (paged ? u"\""_s + clockingName(n) + u"\""_s : clockingName(n));
        return u"["_s + listed.join(u',') + u"]"_s;
    }
    QSet<QString> nameSet(int first, int last) const {
        QSet<QString> set;
        for (int n = first; n <= last; ++n)
            set.insert(clockingName(n));
        return set;
    }
};

const Download Downloads[] = {{"command 24", true, Command::DownloadClockingsFromCloud},
                              {"command 7", false, Command::DownloadWithClear}};

// The names of the clockings the pending record of the clock 0001.0002 holds (in its lines
// with a blank: those of the clock's clears have none).
QSet<QString> pendingNames(const TempProgramFolder& folder) {
    QSet<QString> held;
    const QList<QByteArray> lines = folder.readFile(u"PendingClockings_1-2.txt"_s).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray identity = line.mid(blank + 1);
        if (blank >= 0 && !identity.isEmpty())
            held.insert(QString::fromUtf8(identity.left(identity.indexOf('|'))));
    }
    return held;
}

constexpr std::chrono::hours FortySixDays{46 * 24};

// Both downloads call a listing that reached its end complete. So it is: run 1 saves 20
// clockings and the service carries out their acknowledgement but its answer is lost, so the
// pending record keeps them as the service may hold them; 46 days on, run 2 lists the 5
// clockings that came since and the service answers their acknowledgement; 46 days after that,
// run 3 lists 5 more, and a day later run 4 lists 5 more again, and the pending record forgets
// the 25 the service no longer holds. Nothing reaches payroll twice.
TEST_F(CloudClockingTransfer, CompleteListingsOnTwoDaysPastFortySixForgetWhatTheServiceLetGo) {
    for (const Download& download : Downloads) {
        SCOPED_TRACE(download.name);
        startAfresh();
        kl::test::CloudSim caseSim;
        // Command 24 reads pages until one is empty: run 2's listing is followed by an empty one.
        QStringList listings{download.names(1, 20), download.names(21, 25)};
        if (download.paged)
            listings << u"[]"_s;
        listings << download.names(26, 30);
        if (download.paged)
            listings << u"[]"_s;
        const QString scenario =
            uR"({%1, "listings": [%2], "statusCountsListing": true, "faults": [{"path": "%3",)"
            uR"( "method": "POST", "times": 1, "apply": true, "close": true}]})"_s.arg(
                download.generated(35), listings.join(u','), download.acknowledgement());
        EXPECT_FALSE(
            runAgainst(caseSim, scenario, download.connection(), u"0"_s, download.command));
        EXPECT_EQ(pendingNames(folder), download.nameSet(1, 20));
        pinned.advance(FortySixDays);
        EXPECT_TRUE(run(download.command)) << result.toStdString();
        EXPECT_EQ(pendingNames(folder), download.nameSet(1, 25));
        pinned.advance(FortySixDays);
        EXPECT_TRUE(run(download.command)) << result.toStdString();
        EXPECT_EQ(pendingNames(folder), download.nameSet(1, 30));
        pinned.advance(std::chrono::hours(24));
        EXPECT_TRUE(run(download.command)) << result.toStdString();
        EXPECT_EQ(pendingNames(folder), download.nameSet(26, 35));
        expectEachLineExportedOnce(35);
        EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
    }
}

// Command 24 knows how many clockings the service holds: 46 days on, a listing cut short of
// five of the clockings run 1 saved, while the service still counts them, forgets none of
// them, and run 3, served them again, skips them.
TEST_F(CloudClockingTransfer, APagedListingShortOfTheServicesCountForgetsNothingFortySixDaysOn) {
    ASSERT_TRUE(startSim(uR"({"generateTimeStamps": 20, "listings": [null, %1, []], "faults":)"
                         uR"( [{"path": "/APIv2/rest/Timesheets/TimeStamps", "method": "POST",)"
                         uR"( "times": 1, "status": 500}]})"_s.arg(Downloads[0].names(1, 15))
                             .toUtf8()));
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    pinned.advance(FortySixDays);
    EXPECT_FALSE(run(Command::DownloadClockingsFromCloud));
    EXPECT_TRUE(result.contains(u"the device said it holds 20 clockings and served 15"_s))
        << result.toStdString();
    EXPECT_EQ(pendingNames(folder), Downloads[0].nameSet(1, 20));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    expectEachLineExportedOnce(20);
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// Run 1 saves 20 clockings (A, 1 to 10, and B, 11 to 20) and their acknowledgement is refused
// or answered without being carried out; run 2 is given a listing short of some of them, each
// clocking of it saved before and acknowledged; run 3 is given the service's whole list again.
// The listing of run 2 is B alone, with the service's count of waiting clockings counting B
// alone too (a service that lost sight of A for a while), or the 20 cut short after 15 while
// the count still says 20. What run 2 did not see is still on the service: each clocking
// reaches payroll once.
TEST_F(CloudClockingTransfer, AListingShortOfSavedClockingsForgetsNoneOfThem) {
    struct Listing {
        const char* name;
        int firstShown;
        int lastShown;
        bool countsListing;
    };
    const Listing listings[] = {{"rotating", 11, 20, true}, {"once short", 1, 15, false}};
    for (const Download& download : Downloads) {
        for (const Listing& listing : listings) {
            for (const bool refused : {true, false}) {
                SCOPED_TRACE(std::string(download.name) + ", " + listing.name +
                             (refused ? ", acknowledgement refused"
                                      : ", acknowledgement answered but not taken"));
                // Command 24 reads pages until one is empty: each run's listing is followed by
                // an empty one, but that of run 1 when its acknowledgement fails.
                QStringList scripted{u"null"_s};
                if (download.paged && !refused)
                    scripted << u"[]"_s;
                scripted << download.names(listing.firstShown, listing.lastShown);
                if (download.paged)
                    scripted << u"[]"_s;
                const QString acknowledgements =
                    refused ? uR"("faults": [{"path": "%1", "method": "POST", "times": 1,)"
                              uR"( "status": 500}])"_s.arg(download.acknowledgement())
                            : uR"("ignoreAcks": true)"_s;
                const QString scenario =
                    uR"({%1, "listings": [%2], "statusCountsListing": %3, %4})"_s.arg(
                        download.generated(20), scripted.join(u','),
                        listing.countsListing ? u"true"_s : u"false"_s, acknowledgements);
                startAfresh();
                kl::test::CloudSim caseSim;
                runAgainst(caseSim, scenario, download.connection(), u"0"_s, download.command);
                for (const int runNumber : {2, 3}) {
                    result.clear();
                    run(download.command);
                    SCOPED_TRACE(runNumber);
                    EXPECT_EQ(exportedLines().size(), 20) << result.toStdString();
                }
                expectEachLineExportedOnce(20);
                if (refused) {
                    EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
                }
            }
        }
    }
}

// A service that answers every acknowledgement of command 7 with status 500 still holds
// every clocking it listed: run 1 saves 20, whole listings on days 23 and 46 (the service's
// count following them) leave the first ten out, and on day 47 it lists all 20 again. The
// refused acknowledgements tell that it kept them, so the pending record forgets none: each
// reaches payroll once.
TEST_F(CloudClockingTransfer,
       ClockingsLeftOutFor46DaysByAServiceRefusingEveryAcknowledgementAreExportedOnce) {
    const Download& download = Downloads[1];
    const QString scenario =
        uR"({%1, "listings": [null, %2, %2], "statusCountsListing": true, "faults": [{"path":)"
        uR"( "%3", "method": "POST", "status": 500}]})"_s.arg(
            download.generated(20), download.names(11, 20), download.acknowledgement());
    kl::test::CloudSim caseSim;
    runAgainst(caseSim, scenario, download.connection(), u"0"_s, download.command);
    for (const int days : {23, 23, 1}) {
        pinned.advance(std::chrono::days(days));
        result.clear();
        run(download.command);
    }
    EXPECT_EQ(exportedLines().size(), 20);
    expectEachLineExportedOnce(20);
}

// A service holding 111 clockings, its 50th twice under one TimeStampID, which it lists once and
// whose acknowledgement takes both: the download serves 110 and saves each once, and the
// service's count, asked once more, is none, so the run is carried out.
TEST_F(CloudClockingTransfer, AServiceCountingOneMoreThanItServedThatItsClearEmptiedIsCarriedOut) {
    kl::test::CloudSim caseSim;
    runAgainst(caseSim,
               uR"({"generateTimeStamps": 110, "pageSize": 50, "countedTwice": ["TS50"]})"_s,
               u"Tempovant Cloud APIv2"_s, u"0"_s, Command::DownloadClockingsFromCloud);

    ASSERT_TRUE(ran.download);
    EXPECT_TRUE(ran.download->carriedOut) << ran.download->reason.toStdString();
    EXPECT_EQ(requestsTo(caseSim, u"/APIv2/rest/Account/GetStatus"_s), 2);
    expectEachLineExportedOnce(110);
    EXPECT_EQ(caseSim.state()["unprocessedCount"].toInt(), 0);
}

} // namespace
