/*
 * Tests the time zone update, which fetches TimeZoneDetails.txt from the update address and checks
 * it. When the file's version differs from the stored one, the update replaces the zones in memory
 * and in the settings file. The fixture starts with the zones Melbourne, Perth and Darwin and a
 * stored version 1.0. publish() serves a definitions file, and gets() counts its fetches. Progress
 * lines are read from the message log and faults from the audit log. Each test checks what changed
 * in memory, in the settings bytes and on disk, and what did not.
 */
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include "base/value_helpers.h"
#include "settings/ini_access.h"
#include "support/generous_wait.h"
#include "timezone_update/time_zone_update.h"
#include "timezones/time_zone_file.h"
#include "update_fixture.h"

using namespace std::chrono_literals;

namespace {

// Two zones against the fixture's three, so a section that is replaced whole shows no leftover
// row.
const QByteArray NewZones = "0=1,GMT+10:00,Melbourne,04-Oct-2026,04-Apr-2027\r\n"
                            "1=0,GMT-03:30,Not Found Island,,\r\n";

// Makes count lines numbered from 0, each a valid zone without daylight saving. 1001 of them fail
// only on their number.
QByteArray zoneLines(int count) {
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += QString("%1=0,GMT+01:00,Zone %1,,\r\n").arg(i).toLatin1();
    return lines;
}

class TimeZoneUpdateTest : public kl::test::UpdateFixture {
protected:
    bool progressShown(const char* line) const { return app.messageLog.text().contains(line); }
    bool detailsFileLeft() const { return QFile::exists(folder.filePath("TimeZoneDetails.txt")); }

    // Both waits are generous, so only a test that sets short waits of its own meets a timeout.
    kl::timezone_update::TimeZoneUpdate update{app,
                                               {kl::test::GenerousWait, kl::test::GenerousWait}};
};

// Each period comes as a pair of cases on either side of its border: 30 and 31 days back, 9 and 10
// hours back, 354 and 355 days back. Method "0" is never due, even after 400 days. A done time in
// the future is not due. An unreadable one is due.
TEST_F(TimeZoneUpdateTest, DueWhenMoreDaysThanThePeriodHaveBegun) {
    publish(definitions("1.0", NewZones));
    const QDateTime now = kl::platform::Clock::now();
    const struct {
        const char* method;
        const char* period;
        QString done;
        bool due;
    } cases[] = {
        {"1", "2", kl::base::strGeneralDateTime(now.addDays(-30)), false},
        {"1", "2", kl::base::strGeneralDateTime(now.addDays(-31)), true},
        {"0", "2", kl::base::strGeneralDateTime(now.addDays(-400)), false},
        {"1", "2", kl::base::strGeneralDateTime(now.addDays(5)), false},
        {"1", "7", kl::base::strGeneralDateTime(now.addSecs(-9 * 3600)), false},
        {"1", "7", kl::base::strGeneralDateTime(now.addSecs(-10 * 3600)), true},
        {"1", "3", kl::base::strGeneralDateTime(now.addDays(-354)), false},
        {"1", "3", kl::base::strGeneralDateTime(now.addDays(-355)), true},
        {"1", "2", "not a date", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.period + " " + c.done.toStdString());
        app.settings.TimeZoneUpdateMethod = c.method;
        app.settings.TimeZoneUpdatePeriod = c.period;
        app.settings.TimeZoneUpdateDone = c.done;
        // A due check fetches once and stamps the done time, both in memory and in the settings
        // file. When not due, it fetches nothing and leaves the done time as it was.
        const int before = gets();
        update.subCheckTimeZoneUpdateDue();
        EXPECT_EQ(gets() - before, c.due ? 1 : 0);
        const QString expectedDone = c.due ? kl::base::strGeneralDateTime(now) : c.done;
        EXPECT_EQ(app.settings.TimeZoneUpdateDone, expectedDone);
        if (c.due) {
            EXPECT_EQ(kl::settings::strGetIniFileDetail(app, "DETAILS", "TimeZoneUpdateDone"),
                      expectedDone);
        }
    }
}

// Version 1.0 matches the stored version. After one fetch, nothing changes in memory or in the
// file, and no details file stays behind.
TEST_F(TimeZoneUpdateTest, TheSameVersionChangesNothing) {
    publish(definitions("1.0", NewZones));
    const QByteArray before = iniBytes();
    EXPECT_TRUE(update.subAutoTimeZoneUpdate({}));
    EXPECT_TRUE(progressShown("All good, no update required :-)"));
    EXPECT_EQ(zoneNames(), QStringList({"Melbourne", "Perth", "Darwin"}));
    EXPECT_EQ(iniBytes(), before);
    EXPECT_FALSE(detailsFileLeft());
}

// A shorter set of zones replaces the stored section whole; CRLF lines and "not found" inside a
// zone name are an ordinary file.
TEST_F(TimeZoneUpdateTest, ANewVersionReplacesTheZonesWithOneFetch) {
    publish(definitions("0.9", NewZones));
    // The done time set in memory reaches the file unchanged. The update saves it as it stands;
    // only a due check stamps a new one.
    app.settings.TimeZoneUpdateDone = "01/01/2020 10:00:00";
    EXPECT_TRUE(update.subAutoTimeZoneUpdate({}));
    EXPECT_EQ(gets(), 1);
    EXPECT_TRUE(progressShown("Success, Timezone updates completed!"));
    EXPECT_EQ(zoneNames(), QStringList({"Melbourne", "Not Found Island"}));
    // GMT-03:30 gives -(3*60+30) = -210 minutes in the new second row.
    EXPECT_EQ(app.TimeZoneTable[1].UtcOffsetMinutes, -210);
    EXPECT_EQ(kl::settings::strGetIniFileSection(app, "TIMEZONE_DETAILS"),
              QString("0=1,GMT+10:00,Melbourne,04-Oct-2026,04-Apr-2027") + QChar(0) +
                  "1=0,GMT-03:30,Not Found Island,," + QChar(0));
    EXPECT_EQ(kl::settings::strGetIniFileDetail(app, "DETAILS", "VersionLastTimeZoneDetails"),
              "0.9");
    EXPECT_EQ(kl::settings::strGetIniFileDetail(app, "DETAILS", "TimeZoneUpdateDone"),
              "01/01/2020 10:00:00");
    EXPECT_FALSE(detailsFileLeft());

    // The stored version now matches: the next update finds nothing to do.
    EXPECT_TRUE(update.subAutoTimeZoneUpdate({}));
    EXPECT_TRUE(progressShown("All good, no update required :-)"));
}

TEST_F(TimeZoneUpdateTest, DefinitionsThatAreMissingOrFaultyChangeNothing) {
    const struct {
        const char* name;
        // Any other status answers every request with that status and body. With status 0, an
        // empty body means no file is served at all.
        int status; // 0: served as a file
        QByteArray body;
        const char* logged;
    } cases[] = {
        {"missing", 0, {}, nullptr},
        {"error page", 500, "<h1>Error</h1>[DETAILS] [TIMEZONE_DETAILS]", "status 500"},
        {"one-digit hour", 0, definitions("0.9", NewZones + "2=0,GMT+1:00,Lagos,,\r\n"),
         "line 3 of [TIMEZONE_DETAILS], \"2=0,GMT+1:00,Lagos,,\""},
        {"no version", 0, definitions("", NewZones), "no [DETAILS] Version"},
        {"no zones", 0, definitions("0.9", ""), "no line in [TIMEZONE_DETAILS]"},
        {"1,001 zones", 0, definitions("0.9", zoneLines(1001)),
         "[TIMEZONE_DETAILS] holds 1001 lines, more than 1000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a server of its own, so its request count starts at zero.
        kl::test::HttpTestServer server;
        if (c.status) {
            ASSERT_TRUE(server.answerAlways(c.status, c.body));
        } else {
            if (!c.body.isEmpty())
                server.putFile("TimeZoneDetails.txt", c.body);
            ASSERT_TRUE(server.serveFiles());
        }
        app.settings.AppUpdateURL = server.hostAndPath();
        app.messageLog.clear();
        const QByteArray before = iniBytes();
        EXPECT_FALSE(update.subAutoTimeZoneUpdate({}));
        // Exactly one GET per case: a faulty answer is not fetched again within the same update.
        EXPECT_EQ(server.requests("GET /TimeZoneDetails.txt"), 1);
        EXPECT_TRUE(progressShown("Looking for Timezone updates..."));
        EXPECT_FALSE(progressShown("All good"));
        EXPECT_FALSE(progressShown("Success"));
        EXPECT_EQ(zoneNames(), QStringList({"Melbourne", "Perth", "Darwin"}));
        // The stored version stays 1.0, so the next update tries again.
        EXPECT_EQ(app.settings.VersionLastTimeZoneDetails, "1.0");
        EXPECT_EQ(iniBytes(), before);
        EXPECT_FALSE(detailsFileLeft());
        if (c.logged) {
            EXPECT_TRUE(auditLog().contains(c.logged));
        }
    }
}

// The server takes the connection but never answers. With short waits, the update must give up
// well within the generous wait, and the audit log names the fetch and its address.
TEST_F(TimeZoneUpdateTest, AServerThatNeverAnswersEndsTheFetchAtTheTimeout) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Listening on port 0 lets the system pick a free port; serverPort() gives the one it picked.
    app.settings.AppUpdateURL = QString("127.0.0.1:%1/").arg(silent.serverPort());
    kl::timezone_update::TimeZoneUpdate quick(app, {1s, 500ms});
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(quick.subAutoTimeZoneUpdate({}));
    EXPECT_LT(took.elapsed(), kl::test::GenerousWait.count());
    EXPECT_TRUE(auditLog().contains("subGetWEBFile(" + app.settings.AppUpdateURL + ")"));
}

// The progress line lets timers run; the hourly due check that comes then must not start a
// second update inside the first.
TEST_F(TimeZoneUpdateTest, ADueCheckDuringAnUpdateReturnsAtOnce) {
    publish(definitions("0.9", NewZones));
    app.settings.TimeZoneUpdateDone = "not a date";
    bool checked = false;
    // A zero timer fires at the first event processing, which the update's progress line allows,
    // so the due check runs while the update is still under way.
    QTimer::singleShot(0, [&] {
        update.subCheckTimeZoneUpdateDue();
        checked = true;
    });
    EXPECT_TRUE(update.subAutoTimeZoneUpdate({}));
    EXPECT_TRUE(checked);
    // One fetch and an untouched done time show that the due check returned without fetching or
    // stamping. Without the update in progress, "not a date" would be due.
    EXPECT_EQ(gets(), 1);
    EXPECT_EQ(app.settings.TimeZoneUpdateDone, "not a date");
}

// The lines end in LF alone. The definitions are saved to the waiting file, not applied: the
// version is read back from that file, the fetched text keeps Kathmandu, and the zones in memory
// stay as they were.
TEST_F(TimeZoneUpdateTest, TheWindowsFetchTakesCheckedDefinitionsAndWritesThemToWait) {
    publish(definitions("0.9", "0=0,GMT+05:45,Kathmandu,,\n"));
    EXPECT_TRUE(update.subDLSUpdate());
    EXPECT_EQ(kl::timezones::strGetTimeZoneFileDetail(app, "DETAILS", "Version"), "0.9");
    EXPECT_TRUE(update.latestTimeZoneInfo().contains("Kathmandu"));
    EXPECT_EQ(zoneNames(), QStringList({"Melbourne", "Perth", "Darwin"}));
}

} // namespace
