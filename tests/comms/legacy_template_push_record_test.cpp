// The template push's requests to legacy clocks, frame by frame, and what it says of each
// clock: a run over several clocks with several templates each, after each clock's poll, where
// one clock stops answering in the middle of its templates. The frames are those the push has
// always sent, whether the command or the repeat schedule's distribution pushes; a change to how
// the push is carried out must leave them as they are.

#include <QRegularExpression>

#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/engine_repeat_run.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_sequence_runner.h"
#include "support/legacy_program_fixture.h"

namespace {

using kl::test::SimFrame;

// A frame as "<site>.<clock> <address> <sequence> <echo> <code> <data> <crc>", each run of more
// than eight equal characters written as "<character>x<count>" so a template's digits stay
// readable.
QString frameLine(const SimFrame& frame) {
    // The frame's data is read as Latin-1, so each byte becomes exactly one character and a run's
    // length counts bytes.
    QString data = QString::fromLatin1(frame.data);
    // Matches one character followed by eight or more copies of itself, so only runs of nine or
    // more are shortened. It is static, so it is compiled once for every call.
    static const QRegularExpression longRun(R"((.)\1{8,})");
    QString compact;
    qsizetype from = 0;
    // globalMatch yields non-overlapping runs from left to right. `from` marks where the last run
    // ended, so the text between runs is copied unchanged.
    for (auto match = longRun.globalMatch(data); match.hasNext();) {
        const QRegularExpressionMatch run = match.next();
        // A run becomes its character, 'x', and the run's whole length, not the repeat count.
        // Example: a template sent as forty '1' hex digits becomes "1x40", as in the expected "UFD
        // 30:1-3,1x40".
        compact += data.mid(from, run.capturedStart() - from) + run.captured(1) + u'x' +
                   QString::number(run.capturedLength());
        from = run.capturedEnd();
    }
    // Copies the text after the last run; with no run at all, the whole data is copied as it is.
    compact += data.mid(from);
    // The fields are joined by single spaces. A frame with empty data, such as the poll, shows two
    // spaces in a row, as in "HYG  26E9".
    return QString::fromLatin1(frame.site + '.' + frame.clock + ' ' + frame.address + ' ' +
                               frame.sequence + ' ' + frame.echo + ' ' + frame.code + ' ') +
           compact + u' ' + QString::fromLatin1(frame.crc);
}

// Who pushes: the dashboard's command, or a periodic repeat sequence of the command alone.
enum class Pusher { Command, Schedule };

// One instantiation of the test. `name` becomes the test's name suffix, and `unattended` sets the
// program's unattended flag. The last three lists are what the run must produce; the attended and
// scheduled cases expect empty result lines and an empty run log.
struct PushCase {
    const char* name;
    Pusher pusher;
    bool unattended;
    QStringList frames;
    QStringList resultLines;
    QStringList runLog;
};

// The legacy program fixture supplies the simulator, the engine and the folder, and the parameter
// chooses who pushes and in which mode.
class LegacyTemplatePushRecordTest : public kl::test::LegacyProgramTest,
                                     public ::testing::WithParamInterface<PushCase> {
protected:
    // The employee file gives card 30 to every clock through the "****.****" line, card 50 only to
    // 1.5 and card 40 only to 1.9. So 1.2 gets three templates, 1.5 gets five and 1.9 gets four,
    // which matches the UFD frames expected for each clock.
    LegacyTemplatePushRecordTest() {
        folder.writeFile("data/Employee.txt", "****.****,30,Ann Lee\r\n0001.0005,50,Bo Chan\r\n"
                                              "0001.0009,40,Cy Ward\r\n");
        // `digit - '1'` gives the file indexes 0, 1 and 2. Each template is forty hex digits
        // decoded into twenty bytes, which the frames carry back as forty digits, for example
        // "2x40".
        for (const char digit : {'1', '2', '3'})
            writeTemplate(QString("30_%1.tem").arg(digit - '1'),
                          QByteArray::fromHex(QByteArray(40, digit)));
        // Card 50's two templates are fifteen bytes each, shown as "5x30" and "6x30". Card 40's
        // single template is ten bytes, shown as "4x20".
        writeTemplate("50_0.tem", QByteArray::fromHex(QByteArray(30, '5')));
        writeTemplate("50_1.tem", QByteArray::fromHex(QByteArray(30, '6')));
        writeTemplate("40_0.tem", QByteArray::fromHex(QByteArray(20, '4')));
    }
    // Templates are kept under data/BioImages as "<card>_<index>.tem".
    void writeTemplate(const QString& name, const QByteArray& bytes) const {
        folder.writeFile("data/BioImages/" + name, bytes);
    }
    // The command path runs code 25 straight through the engine.
    void push() {
        if (GetParam().pusher == Pusher::Command) {
            engine.subStartComms(25);
            return;
        }
        // The schedule path makes the repeat sequence hold only code 25 and runs it once through
        // the repeat runner, on the same wiring as the engine.
        app.settings.RepeatOptions = "25";
        kl::scheduler::EngineRepeatRun run(wiring);
        kl::test::NoRunLog runLog;
        // The mailer is built before the alarm and the run log before both, because the alarm
        // takes them as arguments. All of them are locals that last until the sequence returns.
        kl::scheduler::AlarmMailer mailer(app);
        kl::scheduler::AlarmNotification alarm(app, mailer, runLog);
        kl::scheduler::RepeatSequenceRunner(app, run, alarm).subRunPeriodicSequence();
    }
    // The clocks the schedule keeps as given the templates, by address.
    QStringList givenTemplates() const {
        // Reads UploadsGiven.txt line by line with either line ending and skips empty lines.
        QStringList clocks;
        for (const QString& line : QString::fromLatin1(folder.readFile("UploadsGiven.txt"))
                                       .split(QRegularExpression("\\r?\\n"), Qt::SkipEmptyParts)) {
            // Each line is tab-separated, with the clock's address in the first field and the
            // upload's kind in the second. Only BioImages entries are kept.
            if (line.section('\t', 1, 1) == "BioImages")
                clocks << line.section('\t', 0, 0);
        }
        return clocks;
    }
};

// One test checks all three modes against the same frames, so the way a push is started cannot
// change what goes on the wire.
TEST_P(LegacyTemplatePushRecordTest, SendsTheFramesItAlwaysSent) {
    // Clock 5 takes its first template, then closes every connection without an answer for a
    // while: the rest of its templates go unanswered.
    ASSERT_TRUE(startSim(R"({"templateFormat": "",
                             "replies": {"UFD": [{"times": 4}, {"close": true, "times": 12}, {}]}})"));
    // Clocks 1.2, 1.5 and 1.9. The failing clock sits in the middle, so the run must carry on to
    // 1.9 after it.
    for (const char* clock : {"2", "5", "9"})
        addClock(clock);
    // Shortens each clock's wait for an answer to one second.
    for (kl::model::ClockRecord& clock : app.ClockTable)
        clock.TimeoutSeconds = 1;
    app.flags.UnattendedMode = GetParam().unattended;
    push();

    // Takes every frame the simulator received, in order, and compacts each one as frameLine does.
    // In the expected list a retried request repeats its sequence number, and the sequence goes
    // from 9 back to 1.
    QStringList sent;
    for (const SimFrame& frame : sim.frames())
        sent << frameLine(frame);
    EXPECT_EQ(sent, GetParam().frames) << sent.join("\n").toStdString();
    // The command path records clock 1.5 as not carried out. The schedule path is checked through
    // its record of given templates instead, which leaves out 1.5, the only clock whose templates
    // did not all go.
    if (GetParam().pusher == Pusher::Command)
        EXPECT_EQ(app.run.ClocksNotCarriedOut,
                  QStringList{"1.5: Not every biometric template was sent"});
    else
        EXPECT_EQ(givenTemplates(), (QStringList{"0001.0002", "0001.0009"}));

    // Both paths must flag the failed template push and must clear the busy flag once the run
    // ends.
    EXPECT_TRUE(app.run.BioUploadFailed);
    EXPECT_FALSE(app.flags.CommsBusy);
    // The result lines and the run log must match the case. For the unattended case that means
    // each failed template's three "Processing..." lines and its four logged failures.
    EXPECT_EQ(resultLines(), GetParam().resultLines) << resultLines().join("\n").toStdString();
    EXPECT_EQ(runLogLines(), GetParam().runLog) << runLogLines().join("\n").toStdString();
}

// What today's push sends, whether anyone watches or not.
const QStringList Frames = {"0001.0002 00019999 1 0 HYG  26E9",
                            "0001.0002 00019999 2 A UFD 30:1-3,1x40 7D26",
                            "0001.0002 00019999 3 B UFD 30:2-3,2x40 A2B6",
                            "0001.0002 00019999 4 C UFD 30:3-3,3x40 1B23",
                            "0001.0005 00019999 5 D HYG  60E4",
                            "0001.0005 00019999 6 E UFD 30:1-3,1x40 8010",
                            "0001.0005 00019999 7 F UFD 30:2-3,2x40 5F80",
                            "0001.0005 00019999 7 F UFD 30:2-3,2x40 5F80",
                            "0001.0005 00019999 7 F UFD 30:2-3,2x40 5F80",
                            "0001.0005 00019999 8 F UFD 30:3-3,3x40 16A1",
                            "0001.0005 00019999 8 F UFD 30:3-3,3x40 16A1",
                            "0001.0005 00019999 8 F UFD 30:3-3,3x40 16A1",
                            "0001.0005 00019999 9 F UFD 50:1-2,5x30 63FD",
                            "0001.0005 00019999 9 F UFD 50:1-2,5x30 63FD",
                            "0001.0005 00019999 9 F UFD 50:1-2,5x30 63FD",
                            "0001.0005 00019999 1 F UFD 50:2-2,6x30 B058",
                            "0001.0005 00019999 1 F UFD 50:2-2,6x30 B058",
                            "0001.0005 00019999 1 F UFD 50:2-2,6x30 B058",
                            "0001.0009 00019999 2 F HYG  4796",
                            "0001.0009 00019999 3 G UFD 30:1-3,1x40 081D",
                            "0001.0009 00019999 4 H UFD 30:2-3,2x40 D2FA",
                            "0001.0009 00019999 5 I UFD 30:3-3,3x40 54B2",
                            "0001.0009 00019999 6 J UFD 40:1-1,4x20 E6FD"};

// A command-line run's result lines: each request's own, then the push's.
const QStringList ResultLines = {"0001.0002,Door 2,IP:127.0.0.1,",
                                 "0001.0002,Door 2,IP:127.0.0.1,Processing...",
                                 "0001.0002,Door 2,IP:127.0.0.1,Success",
                                 "0001.0002,Door 2,IP:127.0.0.1,",
                                 "0001.0002,Door 2,IP:127.0.0.1,Processing...",
                                 "0001.0002,Door 2,IP:127.0.0.1,Success",
                                 "0001.0002,Door 2,IP:127.0.0.1,",
                                 "0001.0002,Door 2,IP:127.0.0.1,Processing...",
                                 "0001.0002,Door 2,IP:127.0.0.1,Success",
                                 "0001.0002,Door 2,IP:127.0.0.1,",
                                 "0001.0002,Door 2,IP:127.0.0.1,Processing...",
                                 "0001.0002,Door 2,IP:127.0.0.1,Success",
                                 "0001.0002,Door 2,IP:127.0.0.1,Success",
                                 "0001.0005,Door 5,IP:127.0.0.1,",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Success",
                                 "0001.0005,Door 5,IP:127.0.0.1,",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Success",
                                 "0001.0005,Door 5,IP:127.0.0.1,",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,FAILED!",
                                 "0001.0005,Door 5,IP:127.0.0.1,",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,FAILED!",
                                 "0001.0005,Door 5,IP:127.0.0.1,",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,FAILED!",
                                 "0001.0005,Door 5,IP:127.0.0.1,",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,Processing...",
                                 "0001.0005,Door 5,IP:127.0.0.1,FAILED!",
                                 "0001.0005,Door 5,IP:127.0.0.1,FAILED!",
                                 "0001.0009,Door 9,IP:127.0.0.1,",
                                 "0001.0009,Door 9,IP:127.0.0.1,Processing...",
                                 "0001.0009,Door 9,IP:127.0.0.1,Success",
                                 "0001.0009,Door 9,IP:127.0.0.1,",
                                 "0001.0009,Door 9,IP:127.0.0.1,Processing...",
                                 "0001.0009,Door 9,IP:127.0.0.1,Success",
                                 "0001.0009,Door 9,IP:127.0.0.1,",
                                 "0001.0009,Door 9,IP:127.0.0.1,Processing...",
                                 "0001.0009,Door 9,IP:127.0.0.1,Success",
                                 "0001.0009,Door 9,IP:127.0.0.1,",
                                 "0001.0009,Door 9,IP:127.0.0.1,Processing...",
                                 "0001.0009,Door 9,IP:127.0.0.1,Success",
                                 "0001.0009,Door 9,IP:127.0.0.1,",
                                 "0001.0009,Door 9,IP:127.0.0.1,Processing...",
                                 "0001.0009,Door 9,IP:127.0.0.1,Success",
                                 "0001.0009,Door 9,IP:127.0.0.1,Success"};

// A command-line run's run log: how each request failed, once however many of its attempts the
// clock hung up on, and why each request and the push were not carried out.
const QStringList RunLog = {"Clock 0001.0005 Door 5 at IP:127.0.0.1: > Failed Error Code 1: the "
                            "clock closed the connection",
                            "Clock 0001.0005 Door 5 at IP:127.0.0.1: Upload Biometric Image not "
                            "carried out: the connection was closed before an answer came",
                            "Clock 0001.0005 Door 5 at IP:127.0.0.1: > Failed Error Code 1: the "
                            "clock closed the connection",
                            "Clock 0001.0005 Door 5 at IP:127.0.0.1: Upload Biometric Image not "
                            "carried out: the connection was closed before an answer came",
                            "Clock 0001.0005 Door 5 at IP:127.0.0.1: > Failed Error Code 1: the "
                            "clock closed the connection",
                            "Clock 0001.0005 Door 5 at IP:127.0.0.1: Upload Biometric Image not "
                            "carried out: the connection was closed before an answer came",
                            "Clock 0001.0005 Door 5 at IP:127.0.0.1: > Failed Error Code 1: the "
                            "clock closed the connection",
                            "Clock 0001.0005 Door 5 at IP:127.0.0.1: Upload Biometric Image not "
                            "carried out: the connection was closed before an answer came",
                            "Clock 0001.0005 Door 5 at IP:127.0.0.1: Upload Biometric Images not "
                            "carried out: Not every biometric template was sent"};

// All three cases expect the same frames. The name lambda turns each case's `name` into the gtest
// suffix.
INSTANTIATE_TEST_SUITE_P(
    Modes, LegacyTemplatePushRecordTest,
    ::testing::Values(PushCase{"Attended", Pusher::Command, false, Frames, {}, {}},
                      PushCase{"Unattended", Pusher::Command, true, Frames, ResultLines, RunLog},
                      PushCase{"Scheduled", Pusher::Schedule, false, Frames, {}, {}}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

} // namespace
