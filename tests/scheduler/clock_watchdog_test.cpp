#include "scheduler/alarms_fixture.h"

namespace kl::test {
namespace {

// Watchdog Mode with clocks 0 to 4; the program asks every clock every minute, clocks 1 and 2
// answer, 4 is disabled, and the database link is enabled but down.
class Watchdog : public Alarms {
protected:
    Watchdog() {
        app.settings.EmailNotificationMethod = "2";
        app.ExtDbSettings.Enabled = true;
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            model::ClockRecord clock;
            clock.Enabled = QString(name) != "E";
            clock.SiteNumber = "1";
            clock.ClockNumber = QString::number(app.ClockTable.size() + 1);
            clock.ClockName = name;
            app.ClockTable.push_back(clock);
        }
        alarm.subArmWatchDog();
        duringRun = [this] {
            askAll();
            answerMinute();
        };
    }
    void answerMinute() {
        answer(1);
        answer(2);
    }
    void answer(size_t clockIndex) {
        app.ClockTable[clockIndex].LastAnswerUtc = platform::Clock::nowUtc();
    }
    void ask(size_t clockIndex) {
        app.ClockTable[clockIndex].LastAskedUtc = platform::Clock::nowUtc();
    }
    void askAll() {
        for (size_t clockIndex = 0; clockIndex < app.ClockTable.size(); ++clockIndex)
            ask(clockIndex);
    }
    void minutes(int count) {
        for (int i = 0; i < count; ++i) {
            answerMinute();
            clock.advance(std::chrono::minutes(1));
            askAll();
            alarm.tmrWatchDogTimer_Timer();
        }
    }
    // The lines of the last mail after its first, up to its end.
    QList<QByteArray> events(const char* reportedAt) const {
        const qsizetype at = recorder.lines.indexOf(QByteArray("Kestrelink is reporting at ") +
                                                    reportedAt + " the following events!");
        return at < 0 ? QList<QByteArray>{}
                      : recorder.lines.mid(at + 1, recorder.lines.indexOf("", at) - at - 1);
    }
};

const QByteArray SilentSinceTheStart =
    " for 11 minutes: no answer since the watchdog started at 08:01 05/03/2022";

TEST_F(Watchdog, ReportsTheDatabaseAndSilentClocksLastFirstAtMinuteEleven) {
    EXPECT_TRUE(alarm.watchdogRunning());
    minutes(10);
    EXPECT_TRUE(subjects().isEmpty());
    minutes(1);
    EXPECT_EQ(subjects(), QStringList{FirstSubject});
    const qsizetype at =
        recorder.lines.indexOf("Kestrelink is reporting at 08:12 05/03/2022 the following events!");
    ASSERT_GE(at, 0);
    EXPECT_EQ(recorder.lines.mid(at + 1, 4),
              QList<QByteArray>({"ODBC Connection down for 11 minutes: not connected since the "
                                 "watchdog started at 08:01 05/03/2022",
                                 "Clock=1.4(D) silent" + SilentSinceTheStart,
                                 "Clock=1.1(A) silent" + SilentSinceTheStart, ""}));
    EXPECT_TRUE(progressShown("Sending alarm notification email"));
    // Each is named once a period and a minute.
    minutes(10);
    EXPECT_EQ(subjects().size(), 1);
    minutes(1);
    EXPECT_EQ(subjects().size(), 2);
    EXPECT_TRUE(recorder.lines.contains(
        "Clock=1.1(A) silent for 22 minutes: no answer since the watchdog started at 08:01 "
        "05/03/2022"));
}

// A tick held up far past the period counts for each clock only the time since its own last
// answer: the clock that answered a minute and a half before is not named, the one silent
// since its answer a minute into the watch is, with how long each has been silent.
TEST_F(Watchdog, ATickHeldPastThePeriodNamesOnlyTheClocksSilentForIt) {
    clock.advance(1min);
    answer(1);
    clock.advance(10min + 30s);
    answer(2);
    clock.advance(90s);
    askAll();
    alarm.tmrWatchDogTimer_Timer();
    const qsizetype at =
        recorder.lines.indexOf("Kestrelink is reporting at 08:14 05/03/2022 the following events!");
    ASSERT_GE(at, 0);
    EXPECT_EQ(recorder.lines.mid(at + 1, 5),
              QList<QByteArray>({"ODBC Connection down for 13 minutes: not connected since the "
                                 "watchdog started at 08:01 05/03/2022",
                                 "Clock=1.4(D) silent for 13 minutes: no answer since the watchdog "
                                 "started at 08:01 05/03/2022",
                                 "Clock=1.2(B) silent for 12 minutes: last answer at 08:02 "
                                 "05/03/2022",
                                 "Clock=1.1(A) silent for 13 minutes: no answer since the watchdog "
                                 "started at 08:01 05/03/2022",
                                 ""}));
    EXPECT_FALSE(recorder.lines.join('\n').contains("(C)"));
    // Each is named once for the stretch it was silent.
    clock.advance(30s);
    alarm.tmrWatchDogTimer_Timer();
    EXPECT_EQ(subjects().size(), 1);
}

// Runs that hold every tick until their end still see the silent clocks mailed within the
// period and a minute, at the end of the run it ran out in.
TEST_F(Watchdog, MailsWithinItsPeriodUnderRunsBackToBack) {
    const struct {
        std::chrono::seconds run;
        int runs;
    } cases[] = {{150s, 5}, {24s, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run.count());
        recorder.lines.clear();
        alarm.subArmWatchDog();
        EXPECT_EQ(runsUntil([this] { return mailed(1); }, c.run), c.runs);
        EXPECT_EQ(subjects(), QStringList{FirstSubject});
        EXPECT_TRUE(
            std::any_of(recorder.lines.begin(), recorder.lines.end(), [](const QByteArray& line) {
                return line.startsWith("Clock=1.1(A) silent for 1");
            }));
    }
}

// The clocks a long download from B kept the program from asking for the period are said as
// not asked, not as silent; the one asked that gave no answer, as silent.
TEST_F(Watchdog, AClockTheProgramDidNotAskIsSaidAsNotAsked) {
    clock.advance(30s);
    for (const size_t clockIndex : {0, 1, 2})
        ask(clockIndex);
    answer(1);
    answer(2);
    for (int minute = 0; minute < 11; ++minute) {
        clock.advance(1min);
        ask(1);
        answer(1);
        alarm.tmrWatchDogTimer_Timer();
    }
    EXPECT_EQ(events("08:13 05/03/2022"),
              QList<QByteArray>({"ODBC Connection down for 11 minutes: not connected since the "
                                 "watchdog started at 08:01 05/03/2022",
                                 "Clock=1.4(D) not asked for 11 minutes, since the watchdog "
                                 "started at 08:01 05/03/2022: other work held the program, or "
                                 "the schedule sends it no command",
                                 "Clock=1.3(C) not asked for 11 minutes, since its last answer at "
                                 "08:02 05/03/2022: other work held the program, or the schedule "
                                 "sends it no command",
                                 "Clock=1.1(A) silent" + SilentSinceTheStart}));
}

// Time on hold is not counted: after it a silent clock is given its whole period again.
TEST_F(Watchdog, HoldCountsNothing) {
    app.flags.RepeatOnHold = true;
    minutes(30);
    EXPECT_TRUE(subjects().isEmpty());
    app.flags.RepeatOnHold = false;
    minutes(10);
    EXPECT_TRUE(subjects().isEmpty());
    minutes(1);
    EXPECT_EQ(subjects(), QStringList{FirstSubject});
}

TEST_F(Watchdog, OtherMethodsStopIt) {
    app.settings.EmailNotificationMethod = "1";
    alarm.subArmWatchDog();
    EXPECT_FALSE(alarm.watchdogRunning());
}

// A tick that comes while an alarm mail is being sent has its mail go out right after that
// one, in order, one connection at a time.
TEST_F(Watchdog, TickDuringASendMailsAfterItInOrderOneConnectionAtATime) {
    minutes(10);
    app.alarm.AlarmSubject = "First";
    app.alarm.AlarmBody = "x";
    QTimer::singleShot(0, [this] { minutes(1); });
    alarm.subSendEmailNotification();
    EXPECT_EQ(subjects(), QStringList({"First", FirstSubject}));
    EXPECT_EQ(recorder.connections, 2);
    EXPECT_EQ(recorder.mostAtOnce, 1);
    EXPECT_EQ(sending.last(), QVariantList{false});
}

} // namespace
} // namespace kl::test
