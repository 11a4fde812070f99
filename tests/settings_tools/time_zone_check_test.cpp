/*
 * Tests the time zone definition check against a local update server. The check fetches the
 * published details file, compares its version with the loaded one and asks before installing. Yes
 * installs the fetched zones, records the new version and update time and writes the ini. No,
 * equal versions, a missing file, a failing server and a pressed Cancel all leave the zones as
 * they were. Every test expects no TimeZoneDetails.txt left in the program folder afterwards.
 */
#include "settings_tools/time_zone_check.h"

#include "support/generous_wait.h"
#include "timezones/update_fixture.h"

using namespace std::chrono_literals;

namespace kl::settings_tools {
namespace {

using platform::MsgBoxAnswer;

// Published definitions with two zones, which replace the three loaded ones once installed.
const QByteArray NewZones = "0=1,GMT+10:00,Melbourne,04-Oct-2026,04-Apr-2027\r\n"
                            "1=0,GMT+05:45,Kathmandu,,\r\n";

// A progress window whose Cancel has been pressed.
class CancelledProgress final : public base::ProgressWindow {
public:
    // Start reports success and every cancel query answers true, so the check sees Cancel as
    // already pressed.
    bool subFormStartProgress(const QString&, const QString&, const QString&, bool, bool,
                              const QString&) override {
        return true;
    }
    void subFormProgressUpdate(const QString&, const QString&, const QString&, bool, bool, qint32,
                               qint32) override {}
    void subFormCloseProgress() override {}
    bool pblnCancelSelMade() const override { return true; }
};

class TimeZoneCheck : public test::UpdateFixture {
protected:
    // Checks against the saved update address, with generous values for both waits.
    void check() {
        checkTimeZoneDefinitions(app, app.settings.AppUpdateURL,
                                 {kl::test::GenerousWait, kl::test::GenerousWait});
    }
    QStringList boxes() const {
        QStringList texts;
        for (const auto& asked : dialogs.asked())
            texts << asked.title + ": " + asked.text;
        return texts;
    }
    bool detailsFileLeft() const { return QFile::exists(folder.filePath("TimeZoneDetails.txt")); }
};

TEST_F(TimeZoneCheck, NoLeavesEverythingAsItWas) {
    // The release date in the published file is replaced so the prompt can be checked against the
    // text as written.
    publish(definitions("2024.2", NewZones).replace("01-Dec-2026", "01/03/2024"));
    const QByteArray before = iniBytes();
    dialogs.queueAnswer(MsgBoxAnswer::No);
    check();
    EXPECT_EQ(boxes(), QStringList{"Time Zone Profile Information: Current Version 1.0 loaded\r\n"
                                   "Available Version 2024.2 (Released 01/03/2024)\r\n\r\n"
                                   "Download updated Time Zone profiles now?"});
    EXPECT_EQ(zoneNames(), QStringList({"Melbourne", "Perth", "Darwin"}));
    EXPECT_EQ(app.settings.VersionLastTimeZoneDetails, "1.0");
    // Answering No leaves the ini file byte for byte as it was.
    EXPECT_EQ(iniBytes(), before);
    EXPECT_FALSE(detailsFileLeft());
}

TEST_F(TimeZoneCheck, YesInstallsTheFileFetchedOnce) {
    publish(definitions("2.0", NewZones));
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    check();
    EXPECT_EQ(boxes().constLast(), "Time Zone Profile Information: Time Zone Profiles Updated.");
    EXPECT_EQ(zoneNames(), QStringList({"Melbourne", "Kathmandu"}));
    EXPECT_EQ(app.settings.VersionLastTimeZoneDetails, "2.0");
    EXPECT_TRUE(iniBytes().contains("Kathmandu"));
    // Only one GET is made, so the file fetched for the version check is the same one installed.
    EXPECT_EQ(gets(), 1);
    EXPECT_FALSE(detailsFileLeft());
    EXPECT_EQ(app.settings.TimeZoneUpdateDone, "11/12/2026 09:30:00");
}

TEST_F(TimeZoneCheck, EqualVersionsNeedNoUpdate) {
    publish(definitions("1.0", NewZones));
    check();
    EXPECT_EQ(boxes(), QStringList{"Time Zone Profile Information: Current Version 1.0\r\n"
                                   "Latest Version 1.0\r\n\r\nNo update required."});
    EXPECT_EQ(zoneNames(), QStringList({"Melbourne", "Perth", "Darwin"}));
    EXPECT_FALSE(detailsFileLeft());
}

TEST_F(TimeZoneCheck, AMissingFileIsNamedWithItsAddress) {
    // Files are served but nothing was published, so the details file is missing; this box's title
    // reads Time Zones, plural.
    ASSERT_TRUE(server.serveFiles());
    app.settings.AppUpdateURL = server.hostAndPath();
    check();
    EXPECT_EQ(boxes(), QStringList{"Time Zones Profile Information: TimeZoneDetails.txt was not "
                                   "found at http://" +
                                   server.hostAndPath() + "\r\n\r\nCheck the Server URL."});
    EXPECT_FALSE(detailsFileLeft());
}

TEST_F(TimeZoneCheck, AServerThatIsNotThereIsAFailureToConnect) {
    // A 500 answer to every request counts as failing to connect, not as a missing file.
    ASSERT_TRUE(server.answerAlways(500, "down"));
    app.settings.AppUpdateURL = server.hostAndPath();
    check();
    EXPECT_EQ(boxes(), QStringList{"Time Zones Profile Information: Failed to connect to version "
                                   "server...\r\n\r\nCheck Internet connection or try again "
                                   "later."});
    EXPECT_FALSE(detailsFileLeft());
}

TEST_F(TimeZoneCheck, CancelEndsTheCheckWithoutAsking) {
    publish(definitions("2.0", NewZones));
    CancelledProgress cancelled;
    app.setProgressWindow(&cancelled);
    check();
    // The window is detached before cancelled goes out of scope.
    app.setProgressWindow(nullptr);
    // Cancel ends the check before the prompt, so no box is shown and the zones stay as loaded.
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(zoneNames(), QStringList({"Melbourne", "Perth", "Darwin"}));
    EXPECT_FALSE(detailsFileLeft());
}

} // namespace
} // namespace kl::settings_tools
