// The R7-series clock's clocking download against its simulator, every way the clock may page,
// delete, refuse or stop.
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>

#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "devices/r7/r7_clockings.h"
#include "devices/r7/r7_download_fixture.h"
#include "devices/r7/r7_poll.h"
#include "support/generous_wait.h"
#include "support/pinned_clock.h"

namespace kl::test {
namespace {

using namespace devices::r7;

TEST_F(R7DownloadTest, NothingToDownloadCompletesAndHandsTheWritersNothing) {
    startClock();
    EXPECT_TRUE(download(true));
    EXPECT_EQ(resultText, "Download Complete, 0 clockings saved");
    EXPECT_TRUE(exported().isEmpty());
    EXPECT_TRUE(auditLog().contains("No clockings to download"));
}

TEST_F(R7DownloadTest, WithoutClearingPagesAreAskedByNumberAndNothingIsDeleted) {
    startClock({{"clockings", numberedClockings(120)}});
    ASSERT_TRUE(download(false));
    EXPECT_EQ(paths("GET"),
              QStringList({"/API/Clockings?&Limit=50&Page=1", "/API/Clockings?&Limit=50&Page=2",
                           "/API/Clockings?&Limit=50&Page=3", "/API/Clockings?&Limit=50&Page=4"}));
    EXPECT_TRUE(paths("DELETE").isEmpty());
    EXPECT_EQ(exported().size(), 120);
    EXPECT_EQ(clockingsLeft(), 120);
}

TEST_F(R7DownloadTest, ClearingDeletesEachSavedPageByItsStringIds) {
    startClock({{"clockings", numberedClockings(120)}});
    ASSERT_TRUE(download(true));
    EXPECT_EQ(resultText, "Download Complete, 120 clockings saved");
    EXPECT_EQ(paths("GET"), QStringList(4, "/API/Clockings?&Limit=50"));
    const QList<QJsonArray> cleared = clearings();
    ASSERT_EQ(cleared.size(), 3);
    EXPECT_EQ(cleared[0].size(), 50);
    EXPECT_EQ(cleared[2].size(), 20);
    EXPECT_EQ(cleared[2][19], QJsonValue(QJsonObject{{"ID", "c120"}}));
    for (const R7Request& request : sim->journal())
        if (request.method == "DELETE") {
            EXPECT_EQ(request.headers.size(), 3); // Host, Authorization, Content-Length
            EXPECT_EQ(request.headers[1].first, "Authorization");
        }
    EXPECT_EQ(exported().size(), 120);
    EXPECT_EQ(clockingsLeft(), 0);
}

// The repeats, which may yet be clockings of their own, are kept in the reject file, said, and
// not kept again when the clock, not cleared, lists the page once more.
TEST_F(R7DownloadTest, AClockingListedThreeTimesInAPageIsSavedOnceAndItsRepeatsKeptAside) {
    startClock({{"clockings", numberedClockings(10)},
                {"repeatInPage", QJsonObject{{"c3", 3}}},
                {"faults", QJsonObject{{"DELETE /API/Clockings",
                                        QJsonObject{{"status", 500}, {"times", 1}}}}}});
    EXPECT_FALSE(download(true));
    EXPECT_EQ(countLines().filter("2 clockings kept out of the payroll file in ").size(), 1)
        << countLines().join("|").toStdString();
    EXPECT_TRUE(download(true)) << resultText.toStdString();
    EXPECT_EQ(countLines().filter("2 clockings left out as kept aside before").size(), 1)
        << countLines().join("|").toStdString();
    EXPECT_EQ(exported().size(), 10);
    EXPECT_EQ(clockings.rejectedBytes().count("listed again in the same page"), 2);
    const QList<QJsonArray> cleared = clearings();
    ASSERT_EQ(cleared.size(), 2);
    EXPECT_EQ(cleared[1].size(), 10);
    EXPECT_EQ(clockingsLeft(), 0);
}

// A clock listing each of its 250 clockings twice in its page, 50 clockings a page, served 250:
// the download saves each once, keeps its repeat aside, counts both truly, says nothing of a
// clock that kept serving clockings, and empties the clock.
TEST_F(R7DownloadTest, ClockingsEachListedTwiceInTheirPageAreCountedOnce) {
    QJsonObject twice;
    for (int n = 1; n <= 250; ++n)
        twice.insert(QString("c%1").arg(n), 2);
    startClock({{"clockings", numberedClockings(250)}, {"repeatInPage", twice}});
    EXPECT_TRUE(download(true)) << resultText.toStdString();
    EXPECT_FALSE(resultText.contains("kept serving")) << resultText.toStdString();
    EXPECT_EQ(countLines().join("|").toStdString(),
              "250 clockings kept out of the payroll file in Rejected_Transactions.txt|250 "
              "clockings saved");
    EXPECT_EQ(exported().size(), 250);
    EXPECT_EQ(clockingsLeft(), 0);
}

// A clock clocked on faster than it is read would serve for ever: the download stops one
// page past the count the clock reported, keeping and clearing what it saved, each once.
TEST_F(R7DownloadTest, AClockThatKeepsServingEndsPastItsCountAndFails) {
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "clearing" : "not clearing");
        ASSERT_NO_FATAL_FAILURE(startClock({{"clockings", numberedClockings(10)}, {"refill", 50}}));
        forgetEarlierDownloads();
        EXPECT_FALSE(download(clear));
        EXPECT_EQ(resultText, "The clock kept serving clockings: 100 saved, it reported 10");
        EXPECT_EQ(paths("GET").size(), 3);
        EXPECT_EQ(exported().size(), 100);
        QSet<QString> cleared;
        for (const QJsonArray& ids : clearings())
            for (const QJsonValue& id : ids)
                cleared.insert(id["ID"].toString());
        EXPECT_EQ(cleared.size(), clear ? 100 : 0);
        EXPECT_EQ(clearings().size(), clear ? 2 : 0);
    }
}

// Run 1 saves a page and its delete fails; run 2 is told once that the list is empty while the
// poll still counts the clockings (a clock just restarted, or busy); run 3 is served the saved
// page again: it is skipped and deleted, and every clocking is exported once.
TEST_F(R7DownloadTest, ASavedPageServedAgainAfterAnEmptyAnswerIsExportedOnce) {
    const QJsonObject failedClear{{"status", 500}, {"empty", true}, {"times", 1}};
    const QJsonObject emptyOnce{{"status", 410}, {"empty", true}, {"from", 2}, {"times", 1}};
    startClock({{"clockings", numberedClockings(50)},
                {"faults", QJsonObject{{"DELETE /API/Clockings", failedClear},
                                       {"GET /API/Clockings", emptyOnce}}}});
    EXPECT_FALSE(download(true));
    EXPECT_EQ(resultText, "Failed to clear! The clock's server failed: status 500 Internal Server "
                          "Error; " +
                              device_common::SavedStayOnClock);
    // The clock still counts its 50 clockings while its list is empty: said, not Success.
    EXPECT_FALSE(download(true));
    EXPECT_TRUE(resultText.contains("the device said it holds 50 clockings and served 0"))
        << resultText.toStdString();
    EXPECT_TRUE(download(true));
    EXPECT_EQ(exported().size(), 50);
    EXPECT_EQ(clockingsLeft(), 0);
}

// A pending record that cannot be read stops the download before any request for clockings,
// with its own reason.
TEST_F(R7DownloadTest, AnUnreadablePendingRecordIsTheDownloadsReason) {
    startClock({{"clockings", numberedClockings(3)}});
    const QString pending = device_common::PendingRecord(clock).path();
    QFile file(pending);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chown(QFile::encodeName(pending).constData(), 65534, 65534), 0);
    EXPECT_FALSE(download(true));
    EXPECT_TRUE(resultText.contains(pending)) << resultText.toStdString();
    EXPECT_TRUE(paths("GET").isEmpty());
    EXPECT_TRUE(exported().isEmpty());
}

TEST_F(R7DownloadTest, ADownloadNeedsTheCountOfThePoll) {
    startClock({{"clockings", numberedClockings(3)},
                {"faults",
                 QJsonObject{{"GET /API/Poll", QJsonObject{{"status", 503}, {"empty", true}}}}}});
    EXPECT_FALSE(download(true));
    EXPECT_TRUE(resultText.startsWith("The clock did not say how many clockings it holds"))
        << resultText.toStdString();
    EXPECT_TRUE(paths("GET").isEmpty());
    EXPECT_TRUE(exported().isEmpty());
}

// A clock that claims more clockings than one download takes is not read at all: whatever it
// serves, nothing would bound the download but the clock.
TEST_F(R7DownloadTest, AClockClaimingTwoBillionClockingsEndsAtTheCeiling) {
    startClock({{"clockings", numberedClockings(3)},
                {"refill", 50},
                {"poll", QJsonObject{{"numberOfClockings", 2'000'000'000}}}});
    EXPECT_FALSE(download(true));
    EXPECT_TRUE(resultText.contains("kept serving clockings: it claims 2000000000"))
        << resultText.toStdString();
    EXPECT_TRUE(paths("GET").isEmpty());
    EXPECT_TRUE(exported().isEmpty());
}

TEST_F(R7DownloadTest, ClockingLinesAndTheBlockLine) {
    const QJsonObject clocking{{"ID", "a"},        {"Direction", "I"},
                               {"CardID", "1234"}, {"DateTime", "2022-03-05T14:07:09"},
                               {"Level1", "L1"},   {"Level2", "L2"},
                               {"Level3", "L3"},   {"Level4", "L4"}};
    struct Case {
        bool legacyJobCosting;
        QString line;
    };
    for (const Case& c : {Case{false, "0001.0002,I,1234,05/03/2022,14:07:09,,L1,L2,L3,L4,\r\n"},
                          Case{true, "0001.0002,I,1234,05/03/2022,14:07:09,L1,L2,L3,L4,,\r\n"}}) {
        SCOPED_TRACE(c.legacyJobCosting);
        ASSERT_NO_FATAL_FAILURE(startClock({{"clockings", QJsonArray{clocking}}}));
        services.settings.R7LegacyJobCostingEnabled = c.legacyJobCosting;
        forgetEarlierDownloads();
        ASSERT_TRUE(download(true));
        EXPECT_EQ(exportedBytes(), c.line.toLatin1());
    }
    EXPECT_TRUE(progressText().contains("Clock # 1.2 > Received Block 1 (1 transaction) > Saved"));
}

// "DateTime" is split at T, the date written "dd/mm/yyyy" and the time "hh:mm:ss" as they read,
// a zone mark after the time dropped without converting the time; the end of the day stays
// 24:00:00, which each payroll format reads as the next day's 00:00:00, and what is no date or
// time stays as it came, for the export to keep aside with its reason.
TEST_F(R7DownloadTest, TheDateAndTimeAreWrittenAsTheyRead) {
    const struct {
        const char* dateTime;
        const char* dateAndTime;
    } cases[] = {
        {"2024-03-05T08:00:00", "05/03/2024,08:00:00"},
        {"2024-03-05T8:00:00", "05/03/2024,08:00:00"},
        {"2024-03-05T8:5", "05/03/2024,08:05:00"},
        {"2024-3-5T08:00:00", "05/03/2024,08:00:00"},
        {"2024-03-05T08:00:00 PM", "05/03/2024,20:00:00"},
        {"2024-03-05T08:00:00.250", "05/03/2024,08:00:00"},
        {"2024-03-05T24:00:00", "05/03/2024,24:00:00"},
        {"2024-03-05T24:00", "05/03/2024,24:00:00"},
        {"2024-03-05T23:59:60", "05/03/2024,23:59:60"},
        {"2024-02-30T08:00:00", "2024-02-30,08:00:00"},
        {"2024-03-05", ","},
        {"2024-03-05T08:00:00Z", "05/03/2024,08:00:00"},
        {"2024-03-05T08:00:00+10:00", "05/03/2024,08:00:00"},
        {"2024-03-05T23:30:00-05:00", "05/03/2024,23:30:00"},
        {"2024-03-05T08:00:00.123Z", "05/03/2024,08:00:00"},
        {"2024-03-05T08:00:00.", "05/03/2024,08:00:00"},
        {"2024-03-05T08:00:00+1x:00", "05/03/2024,08:00:00+1x:00"},
        {"2024-03-05,x T08:00:00", "2024-03-05\x1Ax ,08:00:00"},
        {"2024-03-05\"T08:00:00", "2024-03-05\",08:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dateTime);
        const R7Clocking clocking{"a", "I", "1", c.dateTime, {"", "", "", ""}};
        EXPECT_EQ(r7ClockingLine("0001.0002", clocking, false),
                  QString::fromLatin1(QByteArray("0001.0002,I,1,") + c.dateAndTime + ",,,,,,"));
    }
}

TEST_F(R7DownloadTest, ClockTextsCannotBreakTheLine) {
    R7Clocking clocking{"a", "I,\r\n", "12,34", "2022-03-05", {"L,1", "", "", ""}};
    EXPECT_EQ(r7ClockingLine("0001.0002", clocking, false), "0001.0002,I\x1A\x1A\x1A,12\x1A"
                                                            "34,,,,L\x1A"
                                                            "1,,,,");
}

// Clockings the clock lists apart are two clockings however their texts are cut: each is
// exported once and the clock is emptied.
TEST_F(R7DownloadTest, ClockingsTheClockListsApartAreEachExported) {
    const auto clocking = [](const QString& id, const QString& direction, const QString& card) {
        return QJsonObject{{"ID", id},
                           {"Direction", direction},
                           {"CardID", card},
                           {"DateTime", "2022-03-05T14:07:09"}};
    };
    struct Case {
        const char* name;
        QJsonArray clockings;
        QStringList lines;
    };
    const QList<Case> cases{
        {"a separator inside an ID",
         {clocking("77|5001", "I", "X"), clocking("77", "I", "5001|X")},
         {"0001.0002,I,X,05/03/2022,14:07:09,,,,,,",
          "0001.0002,I,5001|X,05/03/2022,14:07:09,,,,,,"}},
        {"one ID with other content",
         {clocking("7", "I", "1234"), clocking("7", "O", "1234")},
         {"0001.0002,I,1234,05/03/2022,14:07:09,,,,,,",
          "0001.0002,O,1234,05/03/2022,14:07:09,,,,,,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startClock({{"clockings", c.clockings}}));
        forgetEarlierDownloads();
        EXPECT_TRUE(download(true)) << resultText.toStdString();
        EXPECT_EQ(exported(), c.lines);
        EXPECT_EQ(clockingsLeft(), 0);
    }
}

// A clocking saved and not cleared before its identity held all it holds is still known by
// the name the pending record gave it then: it is cleared, not exported a second time.
TEST_F(R7DownloadTest, AClockingAPendingRecordNamedTheOldWayIsNotSavedAgain) {
    startClock({{"clockings", numberedClockings(2)}});
    QFile pending(device_common::PendingRecord(clock).path());
    ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
    pending.write("c1|1234|2022-03-05T14:07:09\n");
    pending.close();
    ASSERT_TRUE(download(true)) << resultText.toStdString();
    EXPECT_EQ(exported().size(), 1);
    EXPECT_EQ(clockingsLeft(), 0);
}

// A clock whose DELETE keeps failing still holds what it served on day 0 when the site next
// downloads, seven weeks later: the pending record still knows each clocking as saved.
TEST_F(R7DownloadTest, RecordsOfAClockWhoseDeleteKeepsFailingAreExportedOnceAfterSevenWeeks) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"generate", 50},
         {"faults", QJsonObject{{"DELETE /API/Clockings", QJsonObject{{"status", 500}}}}}}));
    EXPECT_FALSE(download(true));
    pinned.advance(std::chrono::days(46));
    EXPECT_FALSE(download(true));
    expectEachOnce(exported(), 50);
    EXPECT_EQ(clockingsLeft(), 50);
}

// A clock whose delete of the first download was refused, or answered and not carried out,
// still holds those clockings, and leaves some out of a listing now and then: the listings
// rotate (all, the second half alone, the first half alone, all) or are short once, that one
// also 46 days after the clockings were saved. Each reaches the payroll file once: the
// clock's count tells that a listing left some out.
TEST_F(R7DownloadTest, AClockThatLeavesClockingsOutOfAListingHasEachExportedOnce) {
    const auto ids = [](int from, int to) {
        QJsonArray list;
        for (int n = from; n <= to; ++n)
            list.append(QString("g%1").arg(n));
        return list;
    };
    const QJsonArray firstHalf = ids(1, 10);
    const QJsonArray secondHalf = ids(11, 20);
    const struct {
        const char* name;
        QJsonArray leaveOut;
        int daysBeforeTheSecondRun;
    } listings[] = {
        {"rotating", {QJsonArray(), firstHalf, secondHalf, QJsonArray()}, 0},
        {"once short", {QJsonArray(), firstHalf, QJsonArray()}, 0},
        {"once short, 46 days later", {QJsonArray(), firstHalf, QJsonArray()}, 46},
    };
    const struct {
        const char* name;
        QJsonObject fault;
    } deletes[] = {{"refused", {{"status", 500}, {"empty", true}, {"times", 1}}},
                   {"answered and not done", {{"noopClear", true}, {"times", 1}}}};
    for (const auto& listing : listings) {
        for (const auto& deleting : deletes) {
            SCOPED_TRACE(std::string(listing.name) + ", delete " + deleting.name);
            ASSERT_NO_FATAL_FAILURE(
                startClock({{"generate", 20},
                            {"leaveOut", listing.leaveOut},
                            {"faults", QJsonObject{{"DELETE /API/Clockings", deleting.fault}}}}));
            forgetEarlierDownloads();
            for (int run = 0; run < listing.leaveOut.size(); ++run) {
                if (run == 1)
                    pinned.advance(std::chrono::days(listing.daysBeforeTheSecondRun));
                download(true);
            }
            expectEachOnce(exported(), 20);
            EXPECT_EQ(clockingsLeft(), 0);
        }
    }
}

TEST_F(R7DownloadTest, RepliesThatEndTheDownload) {
    struct Case {
        const char* name;
        QJsonObject fault;
        bool result;
        QString text;
    };
    const QList<Case> cases{
        // The poll still counts the three clockings the list left out.
        {"empty page",
         {{"emptyArray", true}},
         false,
         "the device said it holds 3 clockings and served 0"},
        {"not JSON",
         {{"body", "nonsense"}},
         false,
         "Not the clock's answer: status 200 OK with a body that is not JSON, "},
        {"no object", {{"body", "[]"}}, false, "Unreadable reply: not a JSON object"},
        {"no list", {{"body", "{\"Other\":[]}"}}, false, "Reply without a Clockings list"},
        {"server error",
         {{"status", 500}, {"body", "{}"}},
         false,
         "The clock's server failed: status 500"},
        {"dropped", {{"drop", true}}, false, "No answer: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            startClock({{"clockings", numberedClockings(3)},
                        {"faults", QJsonObject{{"GET /API/Clockings", c.fault}}}}));
        EXPECT_EQ(download(true), c.result);
        EXPECT_TRUE(resultText.startsWith(c.text)) << resultText.toStdString();
        EXPECT_EQ(paths("GET").size(), 1);
        EXPECT_TRUE(paths("DELETE").isEmpty());
    }
}

// A page that nests 100,000 deep in front of its clockings (answered once) is a damaged answer:
// the download fails saying so, without exhausting the stack, and clears nothing; the next run
// downloads normally.
TEST_F(R7DownloadTest, APageNestedTooDeepIsADamagedAnswerAndTheNextRunDownloads) {
    const QByteArray page =
        "{\"Pad\":" + QByteArray(100'000, '[') + QByteArray(100'000, ']') +
        ",\"Clockings\":" + QJsonDocument(numberedClockings(3)).toJson(QJsonDocument::Compact) +
        "}";
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"clockings", numberedClockings(3)},
         {"faults",
          QJsonObject{{"GET /API/Clockings",
                       QJsonObject{{"body", QString::fromLatin1(page)}, {"times", 1}}}}}}));
    EXPECT_FALSE(download(true));
    EXPECT_TRUE(resultText.startsWith("Unreadable reply")) << resultText.toStdString();
    EXPECT_TRUE(paths("DELETE").isEmpty());
    EXPECT_TRUE(exported().isEmpty());

    EXPECT_TRUE(download(true)) << resultText.toStdString();
    EXPECT_EQ(exported().size(), 3);
    EXPECT_EQ(clockingsLeft(), 0);
}

// STOP comes while the clock holds back its fifth page: the four pages saved before are in the
// export once and gone from the clock, the rest stay there, and a rerun brings them, each once.
TEST_F(R7DownloadTest, StopDuringAPageKeepsTheRestOnTheClockForTheRerun) {
    const QJsonObject heldBack{
        {"delay", int(GenerousWait.count() / 1000)}, {"from", 5}, {"times", 1}};
    startClock({{"generate", 500}, {"faults", QJsonObject{{"GET /API/Clockings", heldBack}}}});
    QTimer stopOnFifthPage;
    QObject::connect(&stopOnFifthPage, &QTimer::timeout, [&] {
        if (paths("GET").size() >= 5)
            services.flags.StopRequested = true;
    });
    stopOnFifthPage.start(10);
    EXPECT_FALSE(download(true));
    stopOnFifthPage.stop();
    EXPECT_EQ(resultText, "Stopped");
    EXPECT_EQ(exported().size(), 200);
    EXPECT_EQ(clearings().size(), 4);
    services.flags.StopRequested = false;
    EXPECT_EQ(clockingsLeft(), 300);

    ASSERT_TRUE(download(true));
    expectEachOnce(exported(), 500);
    EXPECT_EQ(clockingsLeft(), 0);
    QStringList ids;
    for (const QJsonArray& cleared : clearings())
        for (const QJsonValue& id : cleared)
            ids << id["ID"].toString();
    EXPECT_EQ(ids.size(), 500);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 500) << "every clocking cleared once";
}

// STOP while the clock holds back the clear of a saved page: the wait ends at once, and the
// clear is not taken for done. The rerun leaves the page still on the clock out as saved
// before and clears it: every clocking is in the export once.
TEST_F(R7DownloadTest, StopDuringAHeldClearEndsTheDownloadAtOnce) {
    for (const int page : {1, 2, 4}) {
        SCOPED_TRACE(page);
        const QJsonObject heldClear{{"delay", 600}, {"from", page}, {"times", 1}};
        ASSERT_NO_FATAL_FAILURE(startClock(
            {{"generate", 200}, {"faults", QJsonObject{{"DELETE /API/Clockings", heldClear}}}}));
        forgetEarlierDownloads();
        QElapsedTimer sinceStop;
        QTimer stopDuringTheClear;
        QObject::connect(&stopDuringTheClear, &QTimer::timeout, [&] {
            if (!services.flags.StopRequested && paths("DELETE").size() >= page) {
                services.flags.StopRequested = true;
                sinceStop.start();
            }
        });
        stopDuringTheClear.start(10);
        EXPECT_FALSE(download(true));
        stopDuringTheClear.stop();
        ASSERT_TRUE(sinceStop.isValid());
        EXPECT_LT(sinceStop.elapsed(), 5'000);
        EXPECT_EQ(resultText, "Stopped; " + device_common::ClearNotConfirmed);
        services.flags.StopRequested = false;
        EXPECT_EQ(clockingsLeft(), 200 - 50 * (page - 1));

        ASSERT_TRUE(download(true)) << resultText.toStdString();
        expectEachOnce(exported(), 200);
        EXPECT_EQ(clockingsLeft(), 0);
    }
}

TEST_F(R7DownloadTest, APageSizeOutsideOneToFiftyIsRefusedBeforeAnyRequest) {
    startClock({{"clockings", numberedClockings(3)}});
    for (const char* size : {"0", "51", "x", "-1"}) {
        SCOPED_TRACE(size);
        services.settings.PaginationSize = size;
        EXPECT_FALSE(download(true));
        EXPECT_TRUE(resultText.contains("PaginationSize")) << resultText.toStdString();
    }
    EXPECT_TRUE(sim->journal().isEmpty());
    services.settings.PaginationSize = "";
    EXPECT_TRUE(download(false));
    EXPECT_EQ(paths("GET")[0], "/API/Clockings?&Limit=50&Page=1");
}

} // namespace
} // namespace kl::test
