// What the clock's pending record keeps of the clockings the cloud downloads saved, while the
// service lists them again, leaves some out of a listing, and acknowledges without doing.
#include "cloud_clocking_fixture.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

// The names of clockings `first` to `last` as a JSON array, "TS<n>" or n.
QString names(int first, int last, bool stamps) {
    QStringList listed;
    for (int n = first; n <= last; ++n)
        listed << (stamps ? u"\"TS%1\""_s.arg(n) : QString::number(n));
    return u"["_s + listed.join(u',') + u"]"_s;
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
    struct Command24Or7 {
        const char* name;
        bool paged;
        QString acknowledgement;
        kl::model::CommandCode command;
    };
    const Command24Or7 commands[] = {
        {"command 24", true, u"/APIv2/rest/Timesheets/TimeStamps"_s,
         Command::DownloadClockingsFromCloud},
        {"command 7", false, u"/APIv1/rest/Timesheets/UpdateTimeStamps"_s,
         Command::DownloadWithClear},
    };
    for (const Command24Or7& command : commands) {
        for (const Listing& listing : listings) {
            for (const bool refused : {true, false}) {
                SCOPED_TRACE(std::string(command.name) + ", " + listing.name +
                             (refused ? ", acknowledgement refused"
                                      : ", acknowledgement answered but not taken"));
                const QString shortList =
                    names(listing.firstShown, listing.lastShown, command.paged);
                // Command 24 reads pages until one is empty: each run's listing is followed by
                // an empty one, but that of run 1 when its acknowledgement fails.
                QStringList scripted{u"null"_s};
                if (command.paged && !refused)
                    scripted << u"[]"_s;
                scripted << shortList;
                if (command.paged)
                    scripted << u"[]"_s;
                const QString acknowledgements =
                    refused ? uR"("faults": [{"path": "%1", "method": "POST", "times": 1,)"
                              uR"( "status": 500}])"_s.arg(command.acknowledgement)
                            : uR"("ignoreAcks": true)"_s;
                const QString scenario =
                    uR"({"%1": 20, "listings": [%2], "statusCountsListing": %3, %4})"_s.arg(
                        command.paged ? u"generateTimeStamps"_s : u"generateV1TimeStamps"_s,
                        scripted.join(u','), listing.countsListing ? u"true"_s : u"false"_s,
                        acknowledgements);
                startAfresh();
                kl::test::CloudSim caseSim;
                runAgainst(caseSim, scenario,
                           command.paged ? u"Tempovant Cloud APIv2"_s
                                         : u"Tempovant Cloud APIv1(Pull)"_s,
                           u"0"_s, command.command);
                for (const int runNumber : {2, 3}) {
                    result.clear();
                    run(command.command);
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

} // namespace
