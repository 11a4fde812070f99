/*
 * Drives LegacyTemplatePush::subSendAllBioImages against one clock, with a RecordingRequests
 * sender in place of the legacy link. The sender logs each request as "command
 * user:finger+1-count" and answers it from the test's own fields: pollAnswered and pollFormat for
 * the poll (command 0), and `refused` for templates (command 28). pushAll builds a RunSession over
 * clockTable[0], runs the push, and keeps the learned findings in `pushed`. The tests then compare
 * the recorded runs, the employee flags and the audit log.
 */
#include "handler_test_support.h"

#include "legacy/commands/template_push.h"
#include "legacy/link/settings_clock_table.h"
#include "model/ext_db_settings.h"
#include "support/recording_reporter.h"

namespace {

using kl::model::CommandCode;

// The push with its requests recorded instead of sent: every poll is answered with the template
// format `pollFormat`, every template acknowledged unless its number is in `refused`.
class TemplatePushRuns : public kl::test::HandlerTest {
protected:
    TemplatePushRuns() {
        // One enabled clock, site 1 and clock 2, which the employee mask "0001.0002" names.
        kl::model::ClockRecord clock;
        clock.Enabled = true;
        clock.SiteNumber = "1";
        clock.ClockNumber = "2";
        clockTable.push_back(clock);
    }

    void addEmployee(const QString& mask, const QString& card, const QString& name, qint32 images) {
        kl::model::EmployeeRecord employee;
        employee.SiteClockMask = mask;
        employee.CardId = card;
        employee.Name = name;
        employee.ImageCount = images;
        services.data.employeeList.push_back(employee);
    }

    std::vector<kl::model::ClockRecord> clockTable;
    kl::model::ExtDbSettingsRecord extDb;
    // Members are built in declaration order, so clockTable and extDb must stay above clocks, and
    // clocks above push, which is built from it.
    kl::legacy::link::SettingsClockTable clocks{clockTable, extDb, services.errors};
    // Each request recorded instead of sent: what the legacy branch gives back for an answered
    // poll and template.
    struct RecordingRequests final : kl::legacy::commands::TemplateRequestSender {
        explicit RecordingRequests(TemplatePushRuns& test) : test(test) {}
        bool send(CommandCode command, const kl::command_run::CommandInputs& inputs,
                  kl::model::CommandOutcome& outcome) override {
            test.runs << QString("%1 %2:%3-%4")
                                 .arg(command)
                                 .arg(inputs.templateUserId)
                                 .arg(inputs.templateIndex + 1)
                                 .arg(inputs.templateCount) +
                             (command == 28 ? QString(" #%1").arg(inputs.selectedEmployeeIndex)
                                            : QString());
            outcome = {};
            // Only the unanswered poll is not carried out. A template's acceptance is looked up by
            // its position in runs: with the poll at 0, refused {2} refuses the second template.
            outcome.carriedOut = command != 0 || test.pollAnswered;
            if (command == 0 && test.pollAnswered)
                outcome.learned.templateType = test.pollFormat;
            else if (command != 0)
                outcome.accepted = !test.refused.contains(test.runs.size() - 1);
            return true;
        }
        TemplatePushRuns& test;
    };

    kl::legacy::commands::LegacyTemplatePush push{services.services(), clocks};
    // Pushes the templates to clock 0; true when every one was acknowledged.
    bool pushAll() {
        RecordingRequests requests(*this);
        kl::test::RecordingReporter reporter;
        const kl::command_run::RunSession session(
            clockTable[0], 0, 25, kl::command_run::CancelToken(services.flags), reporter);
        kl::model::CommandOutcome outcome;
        const bool allSent = push.subSendAllBioImages(session, requests, outcome);
        pushed = outcome.learned;
        return allSent;
    }

    // The template state the push leaves.
    kl::model::ClockFindings pushed;
    QStringList runs;
    QString pollFormat;
    bool pollAnswered = true;
    QList<qsizetype> refused;
};

TEST_F(TemplatePushRuns, EmployeesOfTheClockAreSentOncePerCard) {
    addEmployee("****.****", "0030", "Ann Lee", 2);
    addEmployee("0001.0002", "40", "Bo Chan", 1);
    addEmployee("0001.0003", "50", "Other Clock", 1);
    // Cards are sent as numbers, so "0030" goes out as 30. Its second entry is not sent again but
    // is marked for the clock. The employee of clock 0001.0003 is deselected. The log keeps the
    // card as written.
    addEmployee("0001.0002", "0030", "Ann Lee again", 5);
    EXPECT_TRUE(pushAll());
    EXPECT_EQ(runs, (QStringList{"0 0:1-0", "28 30:1-2 #0", "28 30:2-2 #0", "28 40:1-1 #1"}));
    EXPECT_TRUE(services.data.employeeList[3].MarkedForClock);
    EXPECT_FALSE(services.data.employeeList[2].Selected);
    const QByteArray log = auditLog();
    EXPECT_TRUE(log.contains("Sending Ann Lee ID:0030 template 1 of 2"));
    EXPECT_TRUE(log.contains("Sending Ann Lee ID:0030 template 2 of 2"));
}

TEST_F(TemplatePushRuns, DisabledClockIsNeitherPolledNorFailed) {
    addEmployee("****.****", "30", "Ann Lee", 1);
    clockTable[0].Enabled = false;
    EXPECT_TRUE(pushAll());
    EXPECT_TRUE(runs.isEmpty());
    // A disabled clock sends nothing and counts as success, and its employees keep their
    // selection.
    EXPECT_TRUE(services.data.employeeList[0].Selected);
}

TEST_F(TemplatePushRuns, RefusedTemplateFailsThePushAndTheRestAreSent) {
    addEmployee("****.****", "30", "Ann Lee", 3);
    refused = {2};
    EXPECT_FALSE(pushAll());
    // After the refused second template the third is still sent: poll plus three templates make
    // four runs. The findings end at templateIndex 3.
    EXPECT_EQ(runs.size(), 4);
    EXPECT_EQ(pushed.templateIndex, 3);
}

TEST_F(TemplatePushRuns, UnansweredPollSendsNoTemplate) {
    addEmployee("****.****", "30", "Ann Lee", 1);
    pollAnswered = false;
    EXPECT_FALSE(pushAll());
    EXPECT_EQ(runs, QStringList{"0 0:1-0"});
}

TEST_F(TemplatePushRuns, AnsiTemplatesUseTheirOwnCount) {
    addEmployee("****.****", "30", "Ann Lee", 4);
    // Under ANSI378 the count comes from Ansi378Count (1), not ImageCount (4).
    services.data.employeeList[0].Ansi378Count = 1;
    pollFormat = "ANSI378";
    pushAll();
    EXPECT_EQ(runs, (QStringList{"0 0:1-0", "28 30:1-1 #0"}));
}

TEST_F(TemplatePushRuns, CardThatIsNoNumberEndsThePushWithAReport) {
    // "A30" is no number, so the push stops before Bo Chan's template, and the audit names the
    // function.
    addEmployee("****.****", "A30", "Ann Lee", 1);
    addEmployee("****.****", "40", "Bo Chan", 1);
    pushAll();
    EXPECT_EQ(runs, QStringList{"0 0:1-0"});
    EXPECT_TRUE(auditLog().contains("subSendAllBioImages()"));
}

} // namespace
