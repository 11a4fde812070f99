// How fast our client reads attendance records. The test that runs with the suite holds the
// instructions our client spends on a record to a bound, which a busy machine does not move; the
// side-by-side at the device's pace takes some 20 s and runs by hand: zk_tests
// --gtest_also_run_disabled_tests --gtest_filter='ZkSpeed.*SideBySide*'
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include "devices/zk/zk_client.h"
#include "devices/zk/zk_transaction_line.h"
#include "support/callgrind_counts.h"
#include "vf_series_sim.h"

namespace kl::test {
namespace {

using namespace Qt::StringLiterals;

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Reading {
    qsizetype lines = 0;
    double seconds = 0;
    double cpuSeconds = 0;   // of our own process, whatever else the machine is doing
    double waitingShare = 0; // of the time, not spent on our own CPU
};

// Connects, loads every record and turns each into a clocking line, as a download does.
Reading readWithOurClient(quint16 port) {
    devices::zk::ZkClient client;
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds();
    timer.start();
    Reading reading;
    if (!client.ConnectClock("127.0.0.1", port) || !client.LoadAttendanceRecords(1))
        return reading;
    devices::zk::AttendanceRecord r;
    qint32 y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    QString text;
    while (client.NextAttendanceRecord(1, r.enrolmentNumber, r.verifyMethod, r.state, y, mo, d, h,
                                       mi, s, r.workCode)) {
        r.time = {y, mo, d, h, mi, s};
        text += devices::zk::zkTransactionLine("0001.0001", r);
        ++reading.lines;
    }
    client.Disconnect();
    reading.seconds = double(timer.nsecsElapsed()) / 1e9;
    reading.cpuSeconds = cpuSeconds() - cpuBefore;
    reading.waitingShare = 1 - reading.cpuSeconds / reading.seconds;
    return reading;
}

constexpr int CountedRecords = 20'000;

// Reads 20,000 records with our client: the run the next test counts under callgrind.
TEST(ZkSpeed, DISABLED_OurClientReadsTheCountedRecords) {
    VfSeriesSim sim;
    ASSERT_TRUE(sim.start(QString(R"({"clocks": [{"paceMs": 0, "generatedRecords": %1}]})")
                              .arg(CountedRecords)
                              .toUtf8()))
        << sim.errorText().toStdString();
    ASSERT_EQ(readWithOurClient(sim.port()).lines, CountedRecords);
}

// Our client turns a record into its line within 40,000 instructions, connecting and loading
// included: 100,000 records in a second of a present-day desktop's processor time. It takes
// about half that; instructions, as callgrind counts them, are the same on a busy machine as on
// an idle one.
TEST(ZkSpeed, OurClientTurnsARecordIntoItsLineWithin40000Instructions) {
    const double instructions =
        instructionsInsideTest(u"kl::test::(anonymous namespace)::readWithOurClient(*"_s,
                               u"ZkSpeed.DISABLED_OurClientReadsTheCountedRecords"_s);
    ASSERT_GT(instructions, 0) << "callgrind could not count the read";
    std::printf("%d records: %.0f instructions a record\n", CountedRecords,
                instructions / CountedRecords);
    EXPECT_LT(instructions / CountedRecords, 40'000);
}

TEST(ZkSpeed, DISABLED_SideBySideWithNodeZklibAtTheDevicesPace) {
    VfSeriesSim sim;
    ASSERT_TRUE(sim.start(R"({"clocks": [{"paceMs": 20, "generatedRecords": 10000}]})"))
        << sim.errorText().toStdString();
    const Reading ours = readWithOurClient(sim.port());
    ASSERT_EQ(ours.lines, 10000);

    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NODE_PATH", KL_PEERS_DIR "/node_modules");
    node.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    node.start("node", {KL_PEER_SCRIPTS_DIR "/zk_read_attendance.js", "127.0.0.1",
                        QString::number(sim.port())});
    ASSERT_TRUE(node.waitForFinished(120'000));
    const double nodeSeconds = double(timer.nsecsElapsed()) / 1e9;
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    EXPECT_EQ(node.readAllStandardOutput().count("\"user\""), 10000);
    std::printf("10,000 records at the device's pace: ours %.2f s (%.0f %% waiting), node-zklib "
                "%.2f s\n",
                ours.seconds, 100 * ours.waitingShare, nodeSeconds);
    EXPECT_LE(ours.seconds, nodeSeconds);
}

} // namespace
} // namespace kl::test
