#pragma once

#include "scheduler/repeat_run_fixture.h"
#include "support/smtp_sink.h"

namespace kl::test {

inline const QByteArray PeriodicFinished = "*****Finished Repeated Command Sequence";
inline const QByteArray ThreeClockings =
    R"("clockings": ["0001.0001,I,1001,02/03/2022,08:00:00,,,,,,",
                                                   "0001.0001,O,1001,02/03/2022,17:00:00,,,,,,",
                                                   "0001.0001,I,1002,03/03/2022,08:00:00,,,,,,"])";

// The repeat schedule downloading with clear every minute, with Immediate alarm mail to
// aiosmtpd: a fault that stops a clock's payroll is mailed once, naming the clock and the
// reason, however many runs meet it, and once it clears it is over.
class PayrollAlarm : public RepeatRunTest {
protected:
    void SetUp() override {
        QString failure;
        ASSERT_TRUE(sink.start(failure)) << failure.toStdString();
        site.emailNotificationEnabled = true;
    }

    bool startSchedule(const QByteArray& scenario, int legacyClocks = 1,
                       const QList<TestClock>& moreClocks = {}, const QStringList& moreData = {}) {
        const QStringList data{"RepeatOptions=7",
                               "RepeatMin=1",
                               "EmailNotificationMethod=" + alarmMethod,
                               "EmailServerName=127.0.0.1",
                               "EmailServerPort=" + QString::number(sink.port()),
                               "EmailFrom=alarm@site",
                               "EmailTo0=ops@x",
                               "EmailToEnabled0=True"};
        return start(data + moreData, scenario, legacyClocks, moreClocks);
    }

    // One run of the schedule, its end alarm included: the run's tick is over once its finish
    // line is seen.
    bool runOnce() {
        clock.advance(std::chrono::seconds(61));
        return waitForFinishedRuns(PeriodicFinished, ++runs);
    }

    // The lines of the mails' bodies that name `clockLine` ("Clock=1.1(Clock 1)"), mail by mail.
    QList<QStringList> mailedLines(const QString& clockLine) const {
        QList<QStringList> perMail;
        for (const QByteArray& mail : sink.mails()) {
            QStringList lines;
            for (const QString& line : QString::fromLatin1(mail).split("\r\n")) {
                if (line.startsWith(clockLine + " "))
                    lines << line;
            }
            perMail << lines;
        }
        return perMail;
    }

    static void expectNamed(const QStringList& lines, const QString& clockLine,
                            const QString& reason) {
        ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
        EXPECT_TRUE(lines[0].startsWith(clockLine + " Command=Download Clockings -"))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(reason)) << lines[0].toStdString();
    }

    SmtpSink sink;
    qsizetype runs = 0;
    // The alarm mode the schedule starts in: Immediate Mode unless a test sets another.
    QString alarmMethod = "0";
};

} // namespace kl::test
