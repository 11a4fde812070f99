// Our client against the simulator: sessions, time-outs and their retry, refusals and
// transfers that break off.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "devices/zk/zk_client.h"
#include "support/generous_wait.h"
#include "vf_series_sim.h"

using namespace std::chrono_literals;

namespace kl::devices::zk {
namespace {

// Builds a one-clock scenario with no pacing and the given number of generated records; non-empty
// knobs are appended after a comma. For example, scenarioWith(R"("commKey": 12)") gives {"clocks":
// [{"paceMs": 0, "generatedRecords": 0 , "commKey": 12}]}.
QByteArray scenarioWith(const QString& knobs, int generatedRecords = 0) {
    return QString(R"({"clocks": [{"paceMs": 0, "generatedRecords": %1 %2}]})")
        .arg(generatedRecords)
        .arg(knobs.isEmpty() ? QString() : ", " + knobs)
        .toLatin1();
}

class ZkClientTest : public ::testing::Test {
protected:
    // Records the simulator's error as a test failure, so the caller's ASSERT only has to stop the
    // test.
    bool start(const QByteArray& scenario) {
        if (sim.start(scenario))
            return true;
        ADD_FAILURE() << sim.errorText().toStdString();
        return false;
    }
    // The simulator must have started first, so that its port is known.
    bool connect() { return client.ConnectClock("127.0.0.1", sim.port()); }
    // The records loaded, as "enrolment number/state".
    QStringList loaded() { return loaded(client); }
    static QStringList loaded(ZkClient& from) {
        QStringList records;
        QString user;
        qint32 verify = 0, state = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, work = 0;
        // Drains the client's records one at a time until NextAttendanceRecord returns false; only
        // the user and the state go into the text.
        while (from.NextAttendanceRecord(1, user, verify, state, y, mo, d, h, mi, s, work))
            records << user + "/" + QString::number(state);
        return records;
    }

    test::VfSeriesSim sim;
    ZkClient client{ZkTimeouts{1000ms, 300ms, 100ms}};
};

TEST_F(ZkClientTest, ReadsAndSetsTheTimeAndEndsItsSessionWithExit) {
    ASSERT_TRUE(start(scenarioWith(R"("time": "2022-03-05 08:01:02")")));
    ASSERT_TRUE(connect());
    qint32 y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    ASSERT_TRUE(client.ReadClockTime(1, y, mo, d, h, mi, s));
    EXPECT_EQ(QList<qint32>({y, mo, d, h, mi, s}), QList<qint32>({2022, 3, 5, 8, 1, 2}));
    ASSERT_TRUE(client.WriteClockTime(1, 2031, 12, 31, 23, 59, 58));
    ASSERT_TRUE(client.ReadClockTime(1, y, mo, d, h, mi, s));
    EXPECT_EQ(QList<qint32>({y, mo, d, h, mi, s}), QList<qint32>({2031, 12, 31, 23, 59, 58}));
    client.Disconnect();
    // Five calls give five packets, in order: the connect, the read, the write, the second read
    // and the exit that Disconnect sends.
    EXPECT_EQ(sim.codes(), QList<int>({1000, 201, 202, 201, 1001}));
    // Reply ids count up from 0 within the session.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sim.packets()[i]["replyId"].toInt(), i);
}

TEST_F(ZkClientTest, ReadsModelFirmwareAndTheOptionsItWrites) {
    ASSERT_TRUE(start(scenarioWith(R"("model": "VF380", "firmware": "Ver 6.60 Apr 28 2017")")));
    ASSERT_TRUE(connect());
    QString model, firmware, begin, end;
    ASSERT_TRUE(client.ReadModelText(1, model));
    ASSERT_TRUE(client.ReadFirmwareText(1, firmware));
    EXPECT_EQ(model, "VF380");
    EXPECT_EQ(firmware, "Ver 6.60 Apr 28 2017");
    ASSERT_TRUE(client.WriteDaylightSaving(1, 1, "03-27 02:00", "10-30 02:00"));
    qint32 support = 0;
    ASSERT_TRUE(client.ReadDaylightSaving(1, support, begin, end));
    EXPECT_EQ(support, 1);
    EXPECT_EQ(begin, "03-27 02:00");
    EXPECT_EQ(end, "10-30 02:00");
    // The relay time goes out in tenths of a second.
    ASSERT_TRUE(client.TriggerRelay(1, 3));
    // 3 seconds become 30 tenths, 0x1E, sent as four bytes with the least significant first:
    // 1e000000.
    EXPECT_EQ(sim.packets().last()["data"].toString(), "1e000000");
}

// A clock that ran a request but whose answer was lost gets the very same packet again and
// answers from its last reply: the records are cleared once.
TEST_F(ZkClientTest, ARetryAfterATimeOutResendsTheIdenticalPacket) {
    ASSERT_TRUE(start(scenarioWith(R"("lostReplies": {"15": 1})", 3)));
    ASSERT_TRUE(connect());
    EXPECT_TRUE(client.ClearAttendanceRecords(1));
    const QList<QJsonObject> packets = sim.packets();
    // Three packets are the connect, the clear and its resend. The first clear ran, and the resend
    // was answered without running again.
    ASSERT_EQ(packets.size(), 3);
    EXPECT_EQ(packets[1]["packet"], packets[2]["packet"]);
    EXPECT_TRUE(packets[1]["executed"].toBool());
    EXPECT_FALSE(packets[2]["executed"].toBool());
}

TEST_F(ZkClientTest, FailuresSayWhy) {
    struct Case {
        const char* name;
        QString knobs;
        ZkFailure failure;
        int packetsOfTheCall;
    };
    const QList<Case> cases = {
        {"no reply, after one retry", R"("noReply": [201])", ZkFailure::TimedOut, 2},
        {"ACK_ERROR", R"("ackError": [201])", ZkFailure::Rejected, 1},
    };
    // The same client connects again for each case after Disconnect, each time to a simulator of
    // its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::VfSeriesSim clock;
        ASSERT_TRUE(clock.start(scenarioWith(c.knobs)));
        ASSERT_TRUE(client.ConnectClock("127.0.0.1", clock.port()));
        qint32 y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        EXPECT_FALSE(client.ReadClockTime(1, y, mo, d, h, mi, s));
        EXPECT_EQ(client.lastFailure(), c.failure);
        // A time-out is retried once, giving two packets of code 201. A rejection is not retried
        // and gives one.
        EXPECT_EQ(clock.codes().count(201), c.packetsOfTheCall);
        client.Disconnect();
    }
}

TEST_F(ZkClientTest, AClockWithAnotherCommKeyOrNoListenerGivesNoSession) {
    ASSERT_TRUE(start(scenarioWith(R"("commKey": 12)")));
    EXPECT_FALSE(connect());
    EXPECT_EQ(client.lastFailure(), ZkFailure::Rejected);
    // The key mismatch shows as a rejection after the two session packets, not as a time-out.
    EXPECT_EQ(sim.codes(), QList<int>({1000, 1102}));
    // Our comm password 0, as the clock checks it against its session.
    EXPECT_EQ(sim.packets()[1]["data"].toString().mid(4, 2), "32");

    // A simulator that refuses the connection gives NotConnected instead, which tells a missing
    // listener apart from a wrong key.
    test::VfSeriesSim refusing;
    ASSERT_TRUE(refusing.start(scenarioWith(R"("refuseConnect": true)")));
    EXPECT_FALSE(client.ConnectClock("127.0.0.1", refusing.port()));
    EXPECT_EQ(client.lastFailure(), ZkFailure::NotConnected);
}

TEST_F(ZkClientTest, LoadsRecordsInlineOrInPacedPiecesWhateverTheFraming) {
    struct Case {
        const char* name;
        QString knobs;
        int records;
    };
    const QList<Case> cases = {
        {"inline", "", 3},
        {"announced and in pieces", "", 2000},
        {"16-byte records split into 7-byte pieces", R"("recordSize": 16, "pieceSize": 7)", 100},
        {"8-byte records at the device's pace", R"("recordSize": 8, "paceMs": 2)", 300},
    };
    // No time-out is under test here: a busy machine may deliver the paced pieces more slowly
    // than the fixture's short reply limit allows.
    ZkClient patient{ZkTimeouts{1000ms, 5000ms, 100ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::VfSeriesSim clock;
        ASSERT_TRUE(clock.start(scenarioWith(c.knobs, c.records)));
        // One patient client serves all four simulators, connecting and disconnecting for each.
        ASSERT_TRUE(patient.ConnectClock("127.0.0.1", clock.port()));
        ASSERT_TRUE(patient.LoadAttendanceRecords(1)) << patient.lastFailureText().toStdString();
        const QStringList records = loaded(patient);
        ASSERT_EQ(records.size(), c.records);
        EXPECT_EQ(records.first(), "1/0");
        // Generated records are numbered from user 1 and alternate between state 0 and 1, so
        // record n has state (n - 1) % 2. With 2000 records the last is "2000/1"; with 3 it is
        // "3/0".
        EXPECT_EQ(records.last(), QString("%1/%2").arg(c.records).arg((c.records - 1) % 2));
        patient.Disconnect();
    }
}

TEST_F(ZkClientTest, ATransferThatBreaksOffIsAFailureNotNoRecords) {
    struct Case {
        const char* name;
        QString knobs;
        ZkFailure failure;
    };
    const QList<Case> cases = {
        {"no records", "", ZkFailure::NoRecords},
        {"last piece missing", R"("dropLastData": true)", ZkFailure::BrokenReply},
        {"more bytes announced than counted", R"("announcedSize": 90000)", ZkFailure::BrokenReply},
        {"no whole number of records", R"("announcedSize": 4001)", ZkFailure::BrokenReply},
        {"ACK_ERROR", R"("ackError": [1503])", ZkFailure::Rejected},
        {"time-out", R"("noReply": [1504])", ZkFailure::TimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::VfSeriesSim clock;
        ASSERT_TRUE(
            clock.start(scenarioWith(c.knobs, c.failure == ZkFailure::NoRecords ? 0 : 100)));
        ASSERT_TRUE(client.ConnectClock("127.0.0.1", clock.port()));
        EXPECT_FALSE(client.LoadAttendanceRecords(1));
        EXPECT_EQ(client.lastFailure(), c.failure) << client.lastFailureText().toStdString();
        // Whatever the failure, no records are left to read, so a partial transfer is never handed
        // on.
        EXPECT_TRUE(loaded().isEmpty());
        client.Disconnect();
    }
}

// A clock that announces its records and then sends empty data packets for ever: the read
// ends at its deadline, or at its packet bound when the packets come fast; the clock is still
// answered afterwards.
TEST_F(ZkClientTest, EndlessEmptyDataEndsAtTheDeadlineOrThePacketBound) {
    struct Case {
        const char* name;
        int paceMs;
        std::chrono::milliseconds reply;
        ZkFailure failure;
        QString text;
    };
    // 30 records are 1,204 bytes: the deadline is two reply time-outs and 1.2 s.
    const QList<Case> cases = {
        {"slow packets", 5, 300ms, ZkFailure::TimedOut,
         "the clock sent 0 of 1204 bytes at 0 and did not finish in time"},
        {"fast packets", 1, 5000ms, ZkFailure::BrokenReply,
         "the clock sent 0 of 1204 bytes at 0: more data packets came than bytes were asked for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::VfSeriesSim clock;
        ASSERT_TRUE(clock.start(
            scenarioWith(QString(R"("endlessEmptyData": true, "paceMs": %1)").arg(c.paceMs), 30)));
        // Each case gets a reader with its own reply limit. In the slow case the deadline is 2 ×
        // 300 ms + 1.2 s = 1.8 s, and the read ends as a time-out. In the fast case it is 2 × 5 s
        // + 1.2 s = 11.2 s, so 1 ms packets reach the packet bound first.
        ZkClient reader{ZkTimeouts{1000ms, c.reply, 100ms}};
        ASSERT_TRUE(reader.ConnectClock("127.0.0.1", clock.port()));
        EXPECT_FALSE(reader.LoadAttendanceRecords(1));
        EXPECT_EQ(reader.lastFailure(), c.failure);
        // 1204 is 4 + 30 × 40, the byte count plus thirty records of the 40-byte size the next
        // test assumes.
        EXPECT_EQ(reader.lastFailureText(), c.text);
        // The clock still answers after the failed read, so the session is still usable.
        EXPECT_TRUE(reader.SetClockEnabled(1, true));
        reader.Disconnect();
    }
}

// A clock may serve up to one chunk more than its count can fill, and no more.
TEST_F(ZkClientTest, ADataSetBeyondTheCountAndAChunkIsRefused) {
    // 100 records of at most 40 bytes, the byte count and one chunk of 65,472 bytes.
    const quint32 most = 4 + 100 * 40 + 65472;
    for (const quint32 announced : {most, most + 1}) {
        SCOPED_TRACE(announced);
        test::VfSeriesSim clock;
        ASSERT_TRUE(
            clock.start(scenarioWith(QString(R"("announcedSize": %1)").arg(announced), 100)));
        ASSERT_TRUE(client.ConnectClock("127.0.0.1", clock.port()));
        EXPECT_FALSE(client.LoadAttendanceRecords(1));
        // most is 4 + 4000 + 65,472 = 69,476. Both loads fail, but only 69,477 must bring the
        // "kept serving" text.
        EXPECT_EQ(client.lastFailureText().startsWith("the clock kept serving"), announced > most)
            << client.lastFailureText().toStdString();
        client.Disconnect();
    }
}

TEST_F(ZkClientTest, AnUnansweredRestartEndsTheSessionWithoutWaitingLong) {
    ASSERT_TRUE(start(scenarioWith(R"("restartUnanswered": true)")));
    ASSERT_TRUE(connect());
    QElapsedTimer timer;
    timer.start();
    // RestartClock counts as done within a second even though the clock never answers.
    EXPECT_TRUE(client.RestartClock(1));
    EXPECT_LT(timer.elapsed(), 1000);
    client.Disconnect();
    // The exit packet can reach the simulator's log after Disconnect returns, so the test waits
    // for the third code.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return sim.codes().size() == 3; }, kl::test::GenerousWaitMs));
    EXPECT_EQ(sim.codes(), QList<int>({1000, 1004, 1001}));
}

} // namespace
} // namespace kl::devices::zk
