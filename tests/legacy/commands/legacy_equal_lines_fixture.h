// A legacy clock, against the simulator, whose list holds equal lines: the scenarios' clockings,
// what a download the end rule ended said, and what the clock exported and still holds.
#pragma once

#include <functional>

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include "device_common/clocking_download.h"
#include "device_common/pending_record.h"
#include "legacy_branch_fixture.h"
#include "numbered_clockings.h"

namespace kl::test {

// `count` numbered clockings from card `firstCard` on, each `copies` times in a row, as a reader
// that records every badge more than once leaves them on its clock.
inline QString clockingsRecorded(int copies, int count, int firstCard = 10000) {
    QStringList lines;
    for (int card = firstCard; card < firstCard + count; ++card) {
        for (int copy = 0; copy < copies; ++copy)
            lines << numberedClockings(1, card);
    }
    return lines.join(',');
}

constexpr kl::model::CommandCode WithClear = 7;

// A clock downloaded every quarter of an hour.
constexpr qint64 QuarterHour = 15 * 60;

// How far the words of a download the rule ended say the clock's next download reads, were it
// `seconds` from now: the lines they name, and as many more for each of those seconds as they say
// readers' pace adds. 0 where they say none reads further.
inline qint64 promisedIn(const QString& reason, qint64 seconds) {
    const QRegularExpressionMatch words =
        QRegularExpression("its next download reads (\\d+) clocking lines before this rule may "
                           "end it(, and (\\d+) more for each second from now)?")
            .match(reason);
    if (!words.hasMatch())
        return 0;
    return words.captured(1).toLongLong() + words.captured(3).toLongLong() * seconds;
}

// What every download the rule ended says, whatever comes of the next.
inline const QString CheckTheClock =
    QStringLiteral("check the clock, which does not send its list as a clock should");

// A legacy clock, against the simulator, whose list holds equal lines: what each download
// exported, and whether the clock still holds anything after it.
class LegacyEqualLinesTest : public LegacyBranchTest {
protected:
    LegacyEqualLinesTest() {
        addClock("2");
        services.settings.RepeatEnabled = true;
        services.flags.UnattendedMode = true;
        QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived, [this] {
            if (++m_replies == m_stopAt)
                services.flags.StopRequested = true;
        });
    }

    // A clock holding `list` (the scenario's clockings), `perBlock` lines a block, with the
    // scenario's `knobs` (JSON members, each followed by a comma), as new to the program.
    void startClock(int perBlock, const QString& list, const QString& knobs = {}) {
        ASSERT_TRUE(startSim(QString(R"({"clockingsPerBlock": %1, %2 "clockings": [%3]})")
                                 .arg(QString::number(perBlock), knobs, list)
                                 .toLatin1()));
        QFile::remove(clockings.exportPath());
        QFile::remove(kl::device_common::PendingRecord(clockTable[0]).path());
    }

    // A clearing download stopped short, by STOP as its reply `stopAt` comes or by the
    // scenario's silence past the time-out (`stopAt` 0).
    kl::model::CommandOutcome runStoppedShort(int stopAt) {
        clockTable[0].TimeoutSeconds = 1;
        m_replies = 0;
        m_stopAt = stopAt;
        const kl::model::CommandOutcome outcome = run(WithClear);
        services.flags.StopRequested = false;
        m_stopAt = 0;
        return outcome;
    }

    // The next clearing download reads the clock whole: it saves what the ones since `before`
    // requests did not, nothing twice, the export holding `lines` different lines as often as
    // `copiesOf` says, and the clock is emptied.
    void expectReadWholeByTheNext(qsizetype before, qsizetype lines,
                                  const std::function<int(const QString&)>& copiesOf) {
        const kl::model::CommandOutcome rerun = run(WithClear);
        EXPECT_TRUE(rerun.carriedOut) << rerun.reason.toStdString();
        expectExported(lines, copiesOf);
        EXPECT_EQ(received().mid(before).filter(" ETP ").size(), 1);
        expectEmptied();
    }

    // The export holds `lines` different lines, each as often as `copiesOf` says of it.
    void expectExported(qsizetype lines, const std::function<int(const QString&)>& copiesOf) {
        QHash<QString, int> copies;
        for (const QString& line : clockings.exportedLines())
            ++copies[line];
        EXPECT_EQ(copies.size(), lines);
        for (auto line = copies.cbegin(); line != copies.cend(); ++line)
            ASSERT_EQ(line.value(), copiesOf(line.key())) << line.key().toStdString();
    }

    // The clock holds nothing more: a clearing download finds its EOT at once.
    void expectEmptied() {
        const qsizetype before = received().size();
        EXPECT_TRUE(run(WithClear).carriedOut);
        EXPECT_TRUE(received().mid(before).filter(" NBR ").isEmpty());
    }

    // What a clearing download the rule ended said, how far it read and the requests it took.
    struct RuleEnded {
        kl::model::CommandOutcome outcome;
        qint64 lines = 0;
        qsizetype requests = 0;
    };
    // A clearing download `wait` after the one before, which the rule ends as the alarm list's
    // payroll fault.
    RuleEnded runEndedByTheRule(std::chrono::seconds wait) {
        pinned.advance(wait);
        const qsizetype before = received().size();
        RuleEnded ended{.outcome = run(WithClear)};
        ended.requests = received().size() - before;
        ended.lines = kl::test::linesReadIn(ended.outcome.reason).second;
        EXPECT_FALSE(ended.outcome.carriedOut);
        EXPECT_GT(ended.lines, 0) << ended.outcome.reason.toStdString();
        EXPECT_TRUE(ended.outcome.download &&
                    ended.outcome.download->payrollFault == ended.outcome.reason)
            << ended.outcome.reason.toStdString();
        return ended;
    }

private:
    int m_replies = 0;
    int m_stopAt = 0;
};

} // namespace kl::test
