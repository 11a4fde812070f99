/*
 * Checks the wizard's step logic without any window. nextTransition maps a step and the answers
 * given on it to the following step and an action, backStep gives each step's Back target, and
 * shownStepNumber with shownStepCount give the numbers the user sees. One table fixes every Next
 * case, including refusals that keep the wizard on the same step. A walk test chains
 * nextTransition from step 0 to Done for each mix of cloud and connection, and a last test fixes
 * the Back target of every step.
 */
#include <gtest/gtest.h>

#include <QList>

#include "windows/wizard/wizard_steps.h"

namespace {

using namespace kl::windows::wizard;
using A = WizardAction;

// One Next case: the step and answers given, and the step and action nextTransition must return
// for them.
struct NextRow {
    const char* name;
    int step;
    WizardAnswers answers;
    int next;
    WizardAction action;
};

WizardAnswers yesNo(YesNo choice) {
    WizardAnswers a;
    a.yesNo = choice;
    return a;
}
WizardAnswers dls(YesNo choice) {
    WizardAnswers a;
    a.autoDlsUpdate = choice;
    return a;
}
WizardAnswers another(YesNo choice) {
    WizardAnswers a;
    a.anotherClock = choice;
    return a;
}
WizardAnswers network(NetworkChoice choice) {
    WizardAnswers a;
    a.network = choice;
    return a;
}
WizardAnswers address(const QString& ip) {
    WizardAnswers a;
    a.ipAddress = ip;
    return a;
}
WizardAnswers host(const QString& name) {
    WizardAnswers a;
    a.hostName = name;
    return a;
}
// A key of 36 characters is accepted while 10 and 37 are refused, so the table uses this helper on
// both sides of the accepted length.
WizardAnswers cloudKey(qsizetype length) {
    WizardAnswers a;
    a.linkType = "Tempovant Cloud APIv2";
    a.consumerKey = QString(length, 'k');
    return a;
}

TEST(WizardStepsTest, NextFollowsItsTableForEveryStepAndAnswer) {
    // A row whose next step equals its own step is either a refusal or a step that does not move:
    // step 10 with default answers has no connection chosen, and step 12 is never reached.
    // Addresses need four dot-separated parts of at most 255 each, and a host name is refused when
    // it is empty, blank or contains a space.
    const NextRow rows[] = {
        {"welcome", 0, {}, 1, A::None},
        {"updates yes", 1, dls(YesNo::Yes), 2, A::UpdateTimeZonesAndSave},
        {"updates no", 1, dls(YesNo::No), 2, A::KeepTimeZonesAndSave},
        {"host zone", 2, {}, 3, A::StoreHostZoneAndSave},
        {"cloud yes", 3, yesNo(YesNo::Yes), 4, A::CloudLinkOn},
        {"cloud no", 3, yesNo(YesNo::No), 6, A::CloudLinkOff},
        {"consumer key", 4, cloudKey(36), 5, A::StoreConsumerKeyAndCloudClock},
        {"short consumer key", 4, cloudKey(10), 4, A::RefuseConsumerKey},
        {"long consumer key", 4, cloudKey(37), 4, A::RefuseConsumerKey},
        {"api mode", 5, {}, 6, A::StoreApiModeAndCommands},
        {"clocks yes", 6, yesNo(YesNo::Yes), 7, A::None},
        {"clocks no", 6, yesNo(YesNo::No), 16, A::None},
        {"model", 7, {}, 8, A::None},
        {"name", 8, {}, 9, A::None},
        {"clock zone", 9, {}, 10, A::None},
        {"serial", 10, network(NetworkChoice::Serial), 13, A::NetworkSerial},
        {"tcp/ip", 10, network(NetworkChoice::TcpIp), 11, A::NetworkTcpIp},
        {"host name", 10, network(NetworkChoice::HostName), 15, A::NetworkHostName},
        {"no connection", 10, {}, 10, A::None},
        {"good address", 11, address("192.168.10.25"), 14, A::None},
        {"three dots", 11, address("..."), 11, A::RefuseIpAddress},
        {"short address", 11, address("192.168.1"), 11, A::RefuseIpAddress},
        {"long address", 11, address("10.0.0.1.5"), 11, A::RefuseIpAddress},
        {"part over 255", 11, address("10.0.0.256"), 11, A::RefuseIpAddress},
        {"never shown", 12, {}, 12, A::None},
        {"serial port", 13, {}, 14, A::None},
        {"another yes", 14, another(YesNo::Yes), 7, A::NextClock},
        {"another no", 14, another(YesNo::No), 16, A::None},
        {"good host", 15, host("clock-1.site.example"), 14, A::None},
        {"blank host", 15, host(" "), 15, A::RefuseHostName},
        {"empty host", 15, host(""), 15, A::RefuseHostName},
        {"host with blank", 15, host("my clock"), 15, A::RefuseHostName},
        {"done", 16, {}, 16, A::Done},
    };
    for (const NextRow& row : rows) {
        // Each row is checked on its own from a fresh call, so no row depends on the one before
        // it.
        const WizardTransition t = nextTransition(row.step, row.answers);
        EXPECT_EQ(t.step, row.next) << row.name;
        EXPECT_EQ(t.action, row.action) << row.name;
    }
}

// Every walk through the wizard numbers the steps it shows 1, 2, 3... up to the count its
// title gives, with or without the cloud's steps and whichever way the clock's address is given;
// a second clock's steps take the numbers of the first's again.
TEST(WizardStepsTest, AWalkNumbersItsStepsAsTheyAreShown) {
    for (const bool cloud : {false, true}) {
        for (const NetworkChoice way :
             {NetworkChoice::TcpIp, NetworkChoice::Serial, NetworkChoice::HostName}) {
            SCOPED_TRACE(
                QString("cloud %1, address way %2").arg(cloud).arg(int(way)).toStdString());
            // The answer on step 3 is No only when the walk has no cloud, so the cloud steps 4 and
            // 5 are skipped. anotherClock is Yes on the first clock and No on the second, so the
            // walk goes round the clock steps exactly twice.
            const auto answersOn = [&](int step, bool secondClock) {
                WizardAnswers a = cloudKey(36);
                a.yesNo = step == 3 && !cloud ? YesNo::No : YesNo::Yes;
                a.network = way;
                a.ipAddress = "10.0.0.2";
                a.hostName = "gate.example";
                a.anotherClock = secondClock ? YesNo::No : YesNo::Yes;
                return a;
            };
            QList<int> shown;
            bool secondClock = false;
            // The loop ends only on Done. The shown number is recorded before the transition, so
            // the final step's number is included too.
            for (int step = 0;;) {
                shown << shownStepNumber(step, cloud);
                const WizardTransition next = nextTransition(step, answersOn(step, secondClock));
                if (next.action == A::Done)
                    break;
                if (next.action == A::NextClock)
                    secondClock = true;
                step = next.step;
            }
            const int count = shownStepCount(cloud);
            EXPECT_EQ(count, cloud ? 14 : 12);
            QList<int> expected;
            for (int number = 1; number <= count; ++number)
                expected << number;
            // The second clock's steps, from the model to the address and its summary.
            const qsizetype clockSteps = 6;
            // Without the cloud, a count of 12 gives 1 to 11, then 6 to 11 again for the second
            // clock, then 12. With the cloud, it gives 1 to 13, then 8 to 13, then 14.
            expected = expected.mid(0, count - 1) +
                       expected.mid(count - 1 - clockSteps, clockSteps) + QList<int>{count};
            EXPECT_EQ(shown, expected);
        }
    }
}

TEST(WizardStepsTest, BackGoesToItsFixedStep) {
    // Entry i is the Back target of step i. Step 0 leaves the wizard, and steps 12, 14 and 16
    // return themselves, so Back does not move there.
    const int back[WizardStepCount] = {
        ExitWizardStep, 0, 1, 2, 3, 3, 3, 6, 6, 7, 9, 10, 12, 10, 14, 10, 16};
    for (int step = 0; step < WizardStepCount; ++step)
        EXPECT_EQ(backStep(step), back[step]) << "step " << step;
    EXPECT_EQ(backStep(8), 6) << "Back on the name skips the model step";
    EXPECT_EQ(backStep(14), 14);
}

} // namespace
