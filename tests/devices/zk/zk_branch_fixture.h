#pragma once

#include <chrono>

#include <gtest/gtest.h>

#include <QFile>

#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "devices/zk/zk_client.h"
#include "devices/zk/zk_family_branch.h"
#include "support/folder_clocking_store.h"
#include "support/pinned_clock.h"
#include "support/recording_reporter.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"
#include "vf_series_sim.h"

namespace kl::test {

inline constexpr const char* OneRecord =
    R"({"user": "1234", "state": 1, "time": "2022-03-05 08:01:02"})";

// The ZKTeco branch on fakes of the program, against the simulator listening on the clocks'
// fixed port 4370 of a loopback address of its own.
class ZkBranch : public ::testing::Test {
protected:
    explicit ZkBranch(devices::zk::ZkTimeouts timeouts = {std::chrono::milliseconds(1000),
                                                          std::chrono::milliseconds(500),
                                                          std::chrono::milliseconds(100)})
        : client(timeouts) {
        services.settings.LocalTimeZone = "0";
        model::TimeZoneRecord zone;
        zone.ZoneName = "Local";
        services.timeZones.push_back(zone);
        clockRecord.Enabled = true;
        clockRecord.SiteNumber = "1";
        clockRecord.ClockNumber = "1";
        clockRecord.DeviceFamily = model::DeviceFamily::ZkTeco;
        clockRecord.ConnectionType = "N";
        clockRecord.IPAddress = freshLoopbackAddress();
        clockRecord.RemotePort = "4371";
    }

    bool startClock(const QString& records, const QString& knobs = {}) {
        const QByteArray scenario = QString(R"({"clocks": [{"paceMs": 0, "records": [%1] %2}]})")
                                        .arg(records, knobs.isEmpty() ? QString() : ", " + knobs)
                                        .toLatin1();
        if (clock.start(scenario, clockRecord.IPAddress, 4370))
            return true;
        ADD_FAILURE() << clock.errorText().toStdString();
        return false;
    }
    // Hands `command` to the branch in a session of its own, as the per-clock dispatch does,
    // and keeps its outcome; false when it ended the run.
    bool dispatch(model::CommandCode command) {
        command_run::RunSession session(clockRecord, 0, command,
                                        command_run::CancelToken(services.flags), reporter);
        outcomes << branch.sendCommand(session);
        return outcomes.last().ranToEnd;
    }
    // The message lines, oldest first.
    QStringList lines() const { return reporter.progressLines; }
    // The clock's result lines the dispatch writes from each outcome: a download's counts, then
    // whether the clock carried the command out.
    QStringList resultMessages() const {
        QStringList messages;
        for (const model::CommandOutcome& outcome : outcomes) {
            if (outcome.download && outcome.download->counts)
                messages << device_common::clockingCountLines(*outcome.download->counts);
            messages << (outcome.carriedOut ? "Success" : "FAILED!");
        }
        return messages;
    }
    // Each case of a table starts with a stopped clock, no export and no lines.
    void startAfresh() {
        clock.stop();
        QFile::remove(clockings.exportPath());
        QFile::remove(device_common::PendingRecord(clockRecord).path());
        reporter.progressLines.clear();
        outcomes.clear();
    }
    QString exported() const {
        QFile file(clockings.exportPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    QString rejected() const { return QString::fromLatin1(clockings.rejectedBytes()); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2022, 3, 5), QTime(8, 1, 2))};
    StandaloneFamilyServices services;
    RecordingReporter reporter{true};
    FolderClockingStore clockings{folder.path()};
    devices::zk::ZkClient client;
    model::ClockRecord clockRecord;
    // Where the branch says the lines of legacy requests it takes over.
    QStringList takeoverLines;
    devices::zk::ZkFamilyBranch branch{
        services, clockings, [this](const QString& text) { takeoverLines << text; }, client};
    QList<model::CommandOutcome> outcomes;
    VfSeriesSim clock;
};

} // namespace kl::test
