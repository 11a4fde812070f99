/*
 * Runs the built program as a separate process with the single command RTV_CLOCKINGS_FROM_CLOUD,
 * the way a calling program would. The run is aimed at a simulator that generates three clockings.
 * The test then checks the status, error and transaction files the run leaves in the data folder,
 * and that the simulator has nothing left unprocessed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QProcess>

#include "cloud/cloud_sim.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"

using namespace Qt::StringLiterals;

namespace {

// The program started with a command line, as a calling program would start it, for a cloud
// clock served by the cloud simulator.
TEST(CloudCommandLine, DownloadClockingsFromCloudLeavesTheRunFilesAsForAnyClock) {
    kl::test::TempProgramFolder folder;
    kl::test::CloudSim sim;
    // The simulator generates three time stamps, and the last two checks depend on that count:
    // three CRLF lines in Transactions.txt and an unprocessed count of zero.
    ASSERT_TRUE(sim.start(R"({"generateTimeStamps": 3})")) << sim.failure().toStdString();
    QDir().mkpath(folder.filePath(u"Data"_s));
    kl::test::TestSite site;
    site.dataFolder = folder.filePath(u"Data"_s);
    kl::test::TestClock clock;
    clock.clock = u"2"_s;
    clock.name = u"Cloud"_s;
    clock.family = kl::comms::DeviceFamily::Cloud;
    site.clocks = {clock};
    // The context exists only to lend its reporter to the scrambler, so the settings file holds
    // the scrambled form of the plain key "K".
    kl::app::AppContext scrambling;
    site.moreSections = {u"[EXTERNAL_DATABASE_DETAILS]"_s,
                         u"Enabled=True"_s,
                         u"ConnectionType=Tempovant Cloud APIv2"_s,
                         u"APIMode=0"_s,
                         u"APIEndPointURL="_s + sim.baseUrl(),
                         u"ConsumerKey="_s + kl::settings::strEncryptXOR(
                                                 scrambling.reporter,
                                                 kl::settings::KeyMaterial{}.ScramblerKey, u"K"_s)};
    folder.writeFile(u"KVDClock.ini"_s, site.kvdClockIni());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // KESTRELINK_HOME points the program at the temporary folder, so it reads the KVDClock.ini
    // written above; offscreen lets it start without a display.
    environment.insert(u"KESTRELINK_HOME"_s, folder.path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(environment);
    program.start(KL_KESTRELINK_PATH, {u"RTV_CLOCKINGS_FROM_CLOUD"_s});
    // The sixty-second bound makes a hung program fail here instead of blocking the suite.
    ASSERT_TRUE(program.waitForFinished(60'000));
    EXPECT_EQ(program.exitCode(), 0);

    const QString status = QString::fromLatin1(folder.readFile(u"Data/CMD_STATUS.TXT"_s));
    EXPECT_TRUE(status.startsWith(u"Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n"_s));
    // The clock's status line names the clock and shows its network as the endpoint with an "API:"
    // prefix, ending in Success.
    EXPECT_TRUE(status.contains(u",0001.0002,Cloud,API:"_s + sim.baseUrl() + u",Success\r\n"_s))
        << status.toStdString();
    EXPECT_TRUE(status.contains(u"Finished RTV_CLOCKINGS_FROM_CLOUD"_s)) << status.toStdString();
    EXPECT_TRUE(folder.readFile(u"Data/ERROR.TXT"_s).endsWith("Finished\r\n"));
    EXPECT_EQ(folder.readFile(u"Data/Transactions.txt"_s).count("\r\n"), 3);
    EXPECT_EQ(sim.state()["unprocessedCount"].toInt(), 0);
}

} // namespace
