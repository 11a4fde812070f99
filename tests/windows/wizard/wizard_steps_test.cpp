#include <gtest/gtest.h>

#include "windows/wizard/wizard_steps.h"

namespace {

using namespace kl::windows::wizard;
using A = WizardAction;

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
WizardAnswers cloudKey(qsizetype length) {
    WizardAnswers a;
    a.linkType = "Tempovant Cloud APIv2";
    a.consumerKey = QString(length, 'k');
    return a;
}

TEST(WizardStepsTest, NextFollowsItsTableForEveryStepAndAnswer) {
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
        const WizardTransition t = nextTransition(row.step, row.answers);
        EXPECT_EQ(t.step, row.next) << row.name;
        EXPECT_EQ(t.action, row.action) << row.name;
    }
}

TEST(WizardStepsTest, BackGoesToItsFixedStep) {
    const int back[WizardStepCount] = {
        ExitWizardStep, 0, 1, 2, 3, 3, 3, 6, 6, 7, 9, 10, 12, 10, 14, 10, 16};
    for (int step = 0; step < WizardStepCount; ++step)
        EXPECT_EQ(backStep(step), back[step]) << "step " << step;
    EXPECT_EQ(backStep(8), 6) << "Back on the name skips the model step";
    EXPECT_EQ(backStep(14), 14);
}

} // namespace
