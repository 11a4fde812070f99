// How well the window keeps answering while a clock of each family (legacy, R7, face terminal,
// ZKTeco, cloud) downloads from a peer that answers every request only after 5 s, from one
// that never answers, and from one that never answers a connection request; how soon STOP
// ends an alarm mail that a mail server never answers, and a daily repeat sequence over three
// clocks that never answer; and how soon STOP, pressed a second into the run, ends it. Figures, no
// verdicts: "longest_turn_ms" is the longest gap between two ticks of a 1 ms timer during the
// run (the window should answer within 50 ms), "stop_to_end_ms" the time from STOP to the end
// of the run (within 500 ms), -1 when the run ended before STOP. Run by hand:
//   unshare -n -- bash -c 'ip link set lo up && build/tests/comms/window_answers_bench'
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>

#include "cloud/cloud_sim.h"
#include "cloud/tempovant_cloud_api.h"
#include "comms/comms_fixture.h"
#include "devices/face_terminal/face_terminal_sim.h"
#include "devices/r7/r7_clock_sim.h"
#include "devices/zk/vf_series_sim.h"
#include "model/device_family.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/engine_repeat_run.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_sequence_runner.h"
#include "support/dashboard_fixture.h"
#include "support/smtp_sink.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"
#include "support/unanswered_port.h"

namespace {

using namespace std::chrono_literals;
namespace Command = kl::model::Command;

// How long the slow peer takes to answer each request, and when STOP comes.
constexpr auto ReplyDelay = 5s;
constexpr auto StopAfter = 1s;
// Far beyond the run, so that only STOP ends a wait.
constexpr auto LongTimeout = 30s;

enum class Family { Legacy, R7, FaceTerminal, ZkTeco, Cloud };
enum class Peer { Slow, Silent, Unanswered };

// The comms engine with the program's family branches, as the comms tests wire it.
class Rig : public kl::test::CommsFixture {
public:
    using CommsFixture::app;
    using CommsFixture::clockings;
    using CommsFixture::sim;

    void TestBody() override {}

    kl::model::ClockRecord& addFamilyClock(kl::model::DeviceFamily family, const QString& address,
                                           quint16 port) {
        kl::model::ClockRecord& clock = addClock("1", "1", "Bench");
        clock.DeviceFamily = family;
        clock.IPAddress = address;
        clock.RemotePort = QString::number(port);
        clock.TimeoutSeconds = qint16(std::chrono::seconds(LongTimeout).count());
        clock.UserName = "admin";
        return clock;
    }
    void downloadWithClear() {
        app.flags.CommsBusy = true;
        app.run.CurrentCommand = Command::DownloadWithClear;
        engine.blnSendCommandsToClock(0, Command::DownloadWithClear);
    }
};

// A peer that takes connections (the kernel completes them) and never says a word.
class SilentPeer {
public:
    bool listen(const QString& address, quint16 port = 0) {
        return m_server.listen(QHostAddress(address), port);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

struct Figures {
    qint64 longestTurnNs = 0;
    qint64 stopToEndNs = -1;
};

// Runs `run` with a 1 ms timer measuring the gaps between its ticks and STOP set StopAfter
// into it.
Figures measure(kl::state::AppContext& app, const std::function<void()>& run) {
    Figures figures;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        figures.longestTurnNs = std::max(figures.longestTurnNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    QElapsedTimer sinceStop;
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [&] {
        app.flags.StopRequested = true;
        sinceStop.start();
    });
    app.flags.StopRequested = false;
    sinceTick.start();
    tick.start(1);
    stop.start(StopAfter);
    run();
    if (sinceStop.isValid())
        figures.stopToEndNs = sinceStop.nsecsElapsed();
    figures.longestTurnNs = std::max(figures.longestTurnNs, sinceTick.nsecsElapsed());
    return figures;
}

// Sets up the family's clock against the slow simulator or the silent peer and runs its
// download; false, with `failure`, when a peer did not start.
bool runFamily(Family family, Peer peer, Figures& figures, QString& failure) {
    Rig rig;
    SilentPeer silent;
    const kl::test::UnansweredPort unanswered;
    const auto quietPort = [&] {
        return peer == Peer::Unanswered ? unanswered.port() : silent.port();
    };
    const int delayMs = int(std::chrono::milliseconds(ReplyDelay).count());
    const QJsonObject slowHttp{{"delay", delayMs / 1000}};
    std::function<void()> run = [&rig] {
        rig.downloadWithClear();
    };
    // Each family's peer lives until the run is measured.
    std::unique_ptr<kl::test::R7ClockSim> r7;
    std::unique_ptr<kl::test::FaceTerminalSim> face;
    std::unique_ptr<kl::test::VfSeriesSim> vf;
    std::unique_ptr<kl::test::CloudSim> cloudSim;
    kl::test::TestFamilyServices cloudServices(rig.app);
    std::unique_ptr<kl::cloud::TempovantCloudApi> cloud;
    const bool slow = peer == Peer::Slow;
    if (!slow && family != Family::ZkTeco && !silent.listen("127.0.0.1")) {
        failure = "the silent peer could not listen";
        return false;
    }
    switch (family) {
    case Family::Legacy:
        if (slow &&
            !rig.sim.start(
                QStringLiteral(R"({"default": {"delayMs": %1}})").arg(delayMs).toLatin1())) {
            failure = rig.sim.errorText();
            return false;
        }
        rig.addFamilyClock(kl::model::DeviceFamily::Legacy, "127.0.0.1",
                           slow ? rig.sim.port() : quietPort());
        break;
    case Family::R7:
        r7 = std::make_unique<kl::test::R7ClockSim>();
        if (slow && !r7->start({{"user", "admin"},
                                {"password", ""},
                                {"generate", 500},
                                {"faults", QJsonObject{{"GET /API/Poll", slowHttp},
                                                       {"GET /API/Clockings", slowHttp},
                                                       {"DELETE /API/Clockings", slowHttp}}}})) {
            failure = r7->failure();
            return false;
        }
        rig.addFamilyClock(kl::model::DeviceFamily::R7, "127.0.0.1",
                           slow ? r7->port() : quietPort());
        break;
    case Family::FaceTerminal: {
        face = std::make_unique<kl::test::FaceTerminalSim>();
        if (slow && !face->start({{"password", ""},
                                  {"generate", 500},
                                  {"faults", QJsonObject{{"GET /newFindRecords", slowHttp},
                                                         {"POST /newFindRecords", slowHttp}}}})) {
            failure = face->failure();
            return false;
        }
        rig.app.settings.PaginationSize = "50";
        rig.addFamilyClock(kl::model::DeviceFamily::FaceTerminal,
                           slow ? face->address() : "127.0.0.1",
                           slow ? face->clockPort() : quietPort());
        break;
    }
    case Family::ZkTeco: {
        // The clocks listen on port 4370 only: each peer takes it on an address of its own.
        const QString address = kl::test::freshLoopbackAddress();
        vf = std::make_unique<kl::test::VfSeriesSim>();
        const QByteArray scenario = QStringLiteral(R"({"clocks": [{"generatedRecords": 500, )"
                                                   R"("replyDelayMs": {"1000": %1, "1003": %1, )"
                                                   R"("50": %1, "1503": %1, "15": %1}}]})")
                                        .arg(delayMs)
                                        .toLatin1();
        if (slow ? !vf->start(scenario, address, 4370) : !silent.listen(address, 4370)) {
            failure = slow ? vf->errorText() : QStringLiteral("the silent peer could not listen");
            return false;
        }
        rig.addFamilyClock(kl::model::DeviceFamily::ZkTeco, address, 4370);
        break;
    }
    case Family::Cloud: {
        cloudSim = std::make_unique<kl::test::CloudSim>();
        if (slow && !cloudSim->start(QStringLiteral(R"({"generateTimeStamps": 500, "pageSize": )"
                                                    R"(50, "faults": [{"delayMs": %1}]})")
                                         .arg(delayMs)
                                         .toUtf8())) {
            failure = cloudSim->failure();
            return false;
        }
        kl::model::ExtDbSettingsRecord& link = rig.app.ExtDbSettings;
        link.Enabled = true;
        link.ConnectionType = "Tempovant Cloud APIv2";
        link.APIMode = "0";
        link.ConsumerKey = "K";
        link.APIEndPointURL =
            slow ? cloudSim->baseUrl() : QStringLiteral("https://127.0.0.1:%1").arg(quietPort());
        cloud = std::make_unique<kl::cloud::TempovantCloudApi>(
            cloudServices.services(), kl::comms::cloudApiPeers(rig.app),
            kl::platform::http::HttpTimeouts{LongTimeout, LongTimeout}, &rig.clockings);
        run = [&rig, &cloud] {
            QString result;
            QString address;
            if (rig.app.ClockTable.empty()) {
                cloud->blnTempovantCloudAPI(Command::DownloadClockingsFromCloud, result, address);
                return;
            }
            kl::test::TestRunSession session(rig.app, 0, Command::DownloadClockingsFromCloud);
            cloud->blnTempovantCloudAPI(Command::DownloadClockingsFromCloud, result, address,
                                        &*session);
        };
        break;
    }
    }
    figures = measure(rig.app, run);
    return true;
}

// An alarm mail to a mail server that takes the mail's text and never answers its end.
bool runAlarmMail(Figures& figures, QString& failure) {
    Rig rig;
    kl::test::SmtpSink server;
    if (!server.start(failure, kl::test::SmtpSink::Mode::Silent))
        return false;
    kl::model::SettingsRecord& settings = rig.app.settings;
    settings.EmailServerName = "127.0.0.1";
    settings.EmailServerPort = QString::number(server.port());
    settings.EmailFrom = "alarm@site";
    settings.EmailTo[0] = "ops@x";
    settings.EmailToEnabled[0] = true;
    kl::test::NoRunLog runLog;
    kl::scheduler::AlarmMailer mailer{rig.app, LongTimeout};
    kl::scheduler::AlarmNotification alarm{rig.app, mailer, runLog};
    rig.app.alarm.AlarmSubject = "Alarm";
    figures = measure(rig.app, [&alarm] { alarm.subSendEmailNotification(); });
    return true;
}

// The dashboard with three clocks on a peer that never answers, and the daily sequence "Get
// Status" over them.
class SequenceRig : public kl::test::DashboardFixture {
public:
    using DashboardFixture::app;
    using DashboardFixture::comms;
    using DashboardFixture::dashboard;
    using DashboardFixture::load;
    using DashboardFixture::site;
    using DashboardFixture::writeSite;

    void TestBody() override {}
};

bool runRepeatSequence(Figures& figures, QString& failure) {
    SequenceRig rig;
    SilentPeer silent;
    if (!silent.listen("127.0.0.1")) {
        failure = "the silent peer could not listen";
        return false;
    }
    for (int clock = 1; clock <= 3; ++clock) {
        kl::test::TestClock quiet =
            kl::test::tcpClock(QString::number(clock), "Quiet", silent.port());
        quiet.timeoutSeconds = qint16(std::chrono::seconds(LongTimeout).count());
        rig.site.clocks << quiet;
    }
    rig.site.repeatEnabled = true;
    rig.site.moreData << "RepeatEvents=13";
    rig.writeSite();
    if (!rig.load()) {
        failure = "the dashboard did not load";
        return false;
    }
    kl::scheduler::EngineRepeatRun run(*rig.comms);
    run.attach(*rig.dashboard);
    kl::test::NoRunLog runLog;
    kl::scheduler::AlarmMailer mailer{rig.app};
    kl::scheduler::AlarmNotification alarm{rig.app, mailer, runLog};
    kl::scheduler::RepeatSequenceRunner sequences(rig.app, run, alarm);
    figures = measure(rig.app, [&] {
        const kl::comms::CommsEngine::RunOnStack onStack(rig.comms->engine());
        sequences.subRunDailySequence();
    });
    return true;
}

void stopWhileASequenceWaits(benchmark::State& state) {
    Figures figures;
    for (auto _ : state) {
        QString failure;
        if (!runRepeatSequence(figures, failure)) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
    }
    state.counters["longest_turn_ms"] = double(figures.longestTurnNs) / 1e6;
    state.counters["stop_to_end_ms"] =
        figures.stopToEndNs < 0 ? -1.0 : double(figures.stopToEndNs) / 1e6;
}

void stopWhileAMailWaits(benchmark::State& state) {
    Figures figures;
    for (auto _ : state) {
        QString failure;
        if (!runAlarmMail(figures, failure)) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
    }
    state.counters["longest_turn_ms"] = double(figures.longestTurnNs) / 1e6;
    state.counters["stop_to_end_ms"] =
        figures.stopToEndNs < 0 ? -1.0 : double(figures.stopToEndNs) / 1e6;
}

void windowWhileAPeerWaits(benchmark::State& state, Family family, Peer peer) {
    Figures figures;
    for (auto _ : state) {
        QString failure;
        if (!runFamily(family, peer, figures, failure)) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
    }
    state.counters["longest_turn_ms"] = double(figures.longestTurnNs) / 1e6;
    state.counters["stop_to_end_ms"] =
        figures.stopToEndNs < 0 ? -1.0 : double(figures.stopToEndNs) / 1e6;
}

// One benchmark per family and peer, named after them: "Window/R7/silent".
const bool Registered = [] {
    const std::pair<Family, const char*> families[] = {{Family::Legacy, "legacy"},
                                                       {Family::R7, "R7"},
                                                       {Family::FaceTerminal, "face_terminal"},
                                                       {Family::ZkTeco, "ZKTeco"},
                                                       {Family::Cloud, "cloud"}};
    const std::pair<Peer, const char*> peers[] = {
        {Peer::Slow, "/slow"}, {Peer::Silent, "/silent"}, {Peer::Unanswered, "/unanswered"}};
    for (const auto& [family, familyName] : families)
        for (const auto& [peer, peerName] : peers) {
            // The VF-series clocks listen on a fixed port, which the unanswered port is not.
            if (family == Family::ZkTeco && peer == Peer::Unanswered)
                continue;
            benchmark::RegisterBenchmark((std::string("Window/") + familyName + peerName).c_str(),
                                         windowWhileAPeerWaits, family, peer)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    benchmark::RegisterBenchmark("Window/alarm_mail/unanswered", stopWhileAMailWaits)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Window/repeat_sequence/silent", stopWhileASequenceWaits)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

} // namespace
