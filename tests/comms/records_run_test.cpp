// The records pass of a run: an upload file's lines loaded, sorted and numbered once, then sent
// clock by clock, each clock its own lines, through the legacy link or its family's requests.
#include "run_driver_fixture.h"

#include <algorithm>

#include <QDir>
#include <QJsonObject>
#include <QTcpServer>

#include "devices/r7/r7_clock_sim.h"
#include "legacy/commands/record_matching.h"
#include "settings/upload_file.h"

namespace kl::test {
namespace {

using legacy::commands::DetailsDirection;
using model::CommandCode;

// The upload handlers load the file, sort and number it, and switch the run to the records.
class RecordsRun : public RunDriver {
protected:
    void useUploadFile(const QStringList& lines, CommandCode command = UploadLevelMessages) {
        folder.writeFile("LevelMessages.txt", lines.join("\r\n").toLatin1() + "\r\n");
        handlers[command] = [this](const legacy::commands::HandlerContext& context,
                                   const legacy::link::ReplyInHand& in,
                                   DetailsDirection direction) {
            legacy::link::ReplyReading reading;
            if (direction == DetailsDirection::In) {
                reading.text = payloadOf(in.reply);
                return reading;
            }
            command_run::UploadFiles& uploads = context.services.uploadFiles;
            if (uploads.load(folder.filePath("LevelMessages.txt")) ==
                command_run::UploadFileLoad::Loaded) {
                std::vector<model::FileDetailsRecord> table = uploads.lines();
                if (legacy::commands::blnSortFileDetails(context.services.errors, table))
                    legacy::commands::blnResequenceInputFile(context.services.errors, table);
                uploads.keepArrangedLines(std::move(table));
            }
            reading.learned.recordsFileMode = true;
            return reading;
        };
    }
    static qsizetype jobRequestsSeenBy(const R7ClockSim& r7) {
        const QList<R7Request> journal = r7.journal();
        return std::count_if(journal.cbegin(), journal.cend(), [](const R7Request& request) {
            return request.path.startsWith("/API/Jobs");
        });
    }
    QStringList dataSeenBy(const QByteArray& address) const {
        QStringList data;
        for (const SimFrame& frame : sim.frames())
            if (frame.site + '.' + frame.clock == address)
                data << QString::fromLatin1(frame.data);
        return data;
    }
};

TEST_F(RecordsRun, EachClockGetsTheLinesForAllAndThenItsOwn) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    useUploadFile({"0001.0002,A1", "****.****,W1", "0001.0001,B1", "0001.0002,A2", "****.****,W2"});
    engine.subStartComms(UploadLevelMessages);
    EXPECT_EQ(dataSeenBy("0001.0001"), QStringList{"W2\r\nW1\r\nB1\r\n"});
    EXPECT_EQ(dataSeenBy("0001.0002"), QStringList{"W2\r\nW1\r\nA1\r\nA2\r\n"});
    // A clock without lines of its own still gets the lines for every clock.
    EXPECT_EQ(dataSeenBy("0001.0003"), QStringList{"W2\r\nW1\r\n"});
    EXPECT_EQ(progressLabels, QStringList({"Clock 1 of 3 (1.1) A", "Clock 2 of 3 (1.2) B",
                                           "Clock 3 of 3 (1.3) C", "Done"}));
    EXPECT_FALSE(app.flags.CommsBusy);
}

// The schedule sends a changed file again until every clock took it, so a start that sent
// nothing never counts as taken.
TEST_F(RecordsRun, RepeatEntryTellsWhetherTheClockTookTheLines) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    useUploadFile({"****.****,W1"});
    engine.subStartRepeatComms(0, UploadLevelMessages);
    EXPECT_TRUE(app.run.LastResultOk);
    app.flags.CommsBusy = true;
    engine.subStartRepeatComms(0, UploadLevelMessages);
    EXPECT_FALSE(app.run.LastResultOk);
    app.run.LastResultOk = true;
    engine.subStartRepeatComms(0, 80);
    EXPECT_FALSE(app.run.LastResultOk);
    EXPECT_EQ(dataSeenBy("0001.0001"), QStringList{"W1\r\n"});
}

TEST_F(RecordsRun, FileForAllClocksGoesWholeToEveryClock) {
    ASSERT_TRUE(startSim());
    addThreeClocks(false);
    useUploadFile({"****.****,L1", "****.****,L2", "****.****,L3"});
    app.flags.UnattendedMode = true;
    app.run.CommandLineCommandName = "Upload Level Messages";
    engine.subStartComms(UploadLevelMessages);
    EXPECT_EQ(dataSeenBy("0001.0001"), QStringList{"L3\r\nL1\r\nL2\r\n"});
    EXPECT_EQ(dataSeenBy("0001.0003"), QStringList{"L3\r\nL1\r\nL2\r\n"});
    EXPECT_TRUE(dataSeenBy("0001.0002").isEmpty());
    const QStringList messages = resultMessages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.constFirst(), "Upload Level Messages");
    EXPECT_EQ(messages.count("Success"), 2);
}

TEST_F(RecordsRun, LongPayloadGoesInCountedPackets) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << "****.****," +
                     QString("Message %1 ").arg(i, 2, 10, QChar('0')).leftJustified(98, '.');
    useUploadFile(lines);
    engine.subStartComms(UploadLevelMessages);
    const QStringList data = dataSeenBy("0001.0001");
    // 30 lines of 100 characters: 10 lines (1,000 characters) fit a packet of 1,024.
    ASSERT_EQ(data.size(), 3);
    EXPECT_EQ(data[0].size(), 1000);
    EXPECT_EQ(data[1].size(), 1000);
    EXPECT_EQ(data[2].size(), 1000);
}

TEST_F(RecordsRun, RepeatScheduleSendsTheLinesToItsClockOnly) {
    ASSERT_TRUE(startSim());
    addThreeClocks();
    useUploadFile({"0001.0002,A1", "****.****,W1", "0001.0001,B1"});
    engine.subStartRepeatComms(1, UploadLevelMessages);
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0002"});
    EXPECT_EQ(dataSeenBy("0001.0002"), QStringList{"W1\r\nA1\r\n"});
    EXPECT_EQ(progressLabels,
              QStringList({"Clock 1 of 1", "Clock 1 of 1", "Clock 1 of 1", "Done"}));
}

TEST_F(RecordsRun, ClockThatRefusesTheUploadEndsTheRun) {
    ASSERT_TRUE(startSim(R"({"replies": {"ULM": [{"payload": "NACK"}]}})"));
    addThreeClocks();
    useUploadFile({"****.****,W1"});
    auto load = handlers[UploadLevelMessages];
    handlers[UploadLevelMessages] = [load](const legacy::commands::HandlerContext& context,
                                           const legacy::link::ReplyInHand& in,
                                           DetailsDirection direction) {
        legacy::link::ReplyReading reading = load(context, in, direction);
        if (direction == DetailsDirection::In && reading.text == "NACK")
            reading.verdict.endsRun = true;
        return reading;
    };
    engine.subStartComms(UploadLevelMessages);
    EXPECT_EQ(addressesSeen(), QStringList{"0001.0001"});
    // The clocks the upload did not reach are named, each with its reason.
    EXPECT_EQ(progressLabels.constLast(),
              "Done, 2 clocks not carried out: 1.2: Not sent: the upload ended at an earlier "
              "clock; 1.3: Not sent: the upload ended at an earlier clock");
}

TEST_F(RecordsRun, ClockServedThroughItsFamilyKeepsItsOwnOutcome) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A").DeviceFamily = model::DeviceFamily::R7;
    useUploadFile({"****.****,W1"});
    // What the run before it came to does not count.
    app.run.LastResultOk = false;
    engine.subStartComms(UploadLevelMessages);
    EXPECT_TRUE(sim.frames().isEmpty());
    // A family that does not take the file owes nothing: the schedule does not send it again.
    EXPECT_TRUE(app.run.LastResultOk);
    EXPECT_TRUE(app.messageLog.text().contains(
        "Clock # 1.1 - Skipped command not supported on Tempovant R7-Series"));
}

// Outside unattended mode the pass fails when any of its clocks failed, whether the clock that
// fails comes before or after a clock that builds its own requests from the file and takes them.
TEST_F(RecordsRun, AFailedClockFailsThePassWhateverTheOrderOfTheFamilies) {
    constexpr CommandCode UploadJobs = 16;
    QDir().mkpath(folder.filePath("data"));
    app.settings.ClockImportExportDir[0] = folder.filePath("data");
    folder.writeFile("data/JobCosting.txt", "****.****,1,Cleaning\r\n");
    useUploadFile({"****.****,1,Cleaning"}, UploadJobs);
    R7ClockSim r7;
    ASSERT_TRUE(r7.start(QJsonObject{{"user", "admin"}, {"password", "1234"}}))
        << r7.failure().toStdString();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();

    for (const bool legacyFirst : {true, false}) {
        SCOPED_TRACE(legacyFirst ? "legacy clock first" : "R7 clock first");
        app.ClockTable.clear();
        // Nothing listens at the legacy clock's port: it does not answer.
        addClock("1", "1", "A").RemotePort = closedPort;
        model::ClockRecord& r7Clock = addClock("1", "2", "B");
        r7Clock.DeviceFamily = model::DeviceFamily::R7;
        r7Clock.RemotePort = QString::number(r7.port());
        r7Clock.UserName = "admin";
        r7Clock.Password = "1234";
        if (!legacyFirst)
            std::swap(app.ClockTable[0], app.ClockTable[1]);
        const qsizetype requestsBefore = jobRequestsSeenBy(r7);
        app.run.LastResultOk = true;
        engine.subStartComms(UploadJobs);
        EXPECT_GT(jobRequestsSeenBy(r7), requestsBefore);
        EXPECT_FALSE(app.run.LastResultOk);
    }
}

// What a clock's upload learned reaches the run once: the alarm mail names a clock that did
// not take its lines once, not again for the pass the clock's failure came to.
TEST_F(RecordsRun, AClockThatDidNotTakeItsLinesIsInTheAlarmListOnce) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();
    app.settings.EmailNotificationMethod = "0";
    addClock("1", "1", "A").RemotePort = closedPort;
    useUploadFile({"****.****,W1"});
    engine.subStartComms(UploadLevelMessages);
    EXPECT_EQ(app.run.RunErrorList.count("Clock=1.1(A)"), 1) << app.run.RunErrorList.toStdString();
}

} // namespace
} // namespace kl::test
