#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "command_run/family_branch.h"
#include "command_run/family_services.h"

namespace kl::model {
struct CommsRunState;
}
namespace kl::device_common {
class ClockingStore;
struct ClearAnswer;
struct SinkRecord;
} // namespace kl::device_common

namespace kl::devices::zk {

class ZkSdkInterface;

using model::CommandCode;

// The ZKTeco VF-series clocks' branch: the seven commands these clocks take run as a fixed
// sequence of client operations on port 4370, each ending the session it opened; every other
// command is skipped with a message line. Downloads go through the clocking sink, and the
// clock forgets them only once the export holds them and it counts no more records than were
// read.
class ZkFamilyBranch final : public command_run::FamilyBranch {
public:
    // Where the line of a legacy request the branch takes over goes: no session runs then.
    using ProgressLine = std::function<void(const QString& line)>;

    // Speaks through a client of its own. `run` is the program's run state: the label of the
    // clock a legacy request is for (ClockLabel), and the time a set-time command sent
    // (CurrentPayload), which the clock tools read after the command.
    ZkFamilyBranch(const command_run::FamilyServices& services, model::CommsRunState& run,
                   device_common::ClockingStore& clockings, ProgressLine takeoverProgress);
    // Speaks through `clock`, which outlives the branch.
    ZkFamilyBranch(const command_run::FamilyServices& services, model::CommsRunState& run,
                   device_common::ClockingStore& clockings, ProgressLine takeoverProgress,
                   ZkSdkInterface& clock);
    ~ZkFamilyBranch() override;

    // The client the branch speaks through; the clock service tools share it.
    ZkSdkInterface& client() { return m_clock; }

    // Carried out and accepted once the clock did what was asked; ends the run only after a
    // reported failure: a time zone missing for the set-time command.
    model::CommandOutcome sendCommand(command_run::RunSession& session) override;
    QString unusableAddressReason(const model::ClockRecord& clock) const override;
    // The upload requests these clocks do not take are skipped with a message line.
    Takeover takeOverLegacyRequest(qint16 clockIndex, const QString& requestCode,
                                   QString& failure) override;

private:
    // What a command's sequence ended with.
    // Ended: the time-out rule of the command applies; Said: the sequence wrote all it had to
    // say; ReportedError: a failure went to the error reporter.
    enum class Outcome { Ended, Said, ReportedError };

    using Session = command_run::RunSession;

    Outcome activateRelay(const Session& session);
    Outcome getStatus(const Session& session);
    Outcome download(const Session& session, bool clear);
    Outcome setTime(const Session& session);
    Outcome getVersion(const Session& session);
    Outcome softReset(const Session& session);
    Outcome setDaylightSaving(const Session& session);
    bool connect(const Session& session);
    class DownloadSource;
    device_common::ClearAnswer clearRecords(qint32 saved);
    bool collectClockings(const Session& session, QList<device_common::SinkRecord>& block,
                          QString& failure);
    void succeed();
    QString failureReason() const;
    void showNotAnswered(const Session& session);
    // "Clock # <label>" and `text` in the session's progress lines.
    void show(const Session& session, const QString& text);

    command_run::FamilyServices m_services;
    model::CommsRunState& m_run;
    ProgressLine m_takeoverProgress;
    device_common::ClockingStore& m_clockings;
    std::unique_ptr<ZkSdkInterface> m_ownClient;
    ZkSdkInterface& m_clock;
    // The command in hand was carried out.
    bool m_carriedOut = false;
    // Why the command in hand's download was not carried out; other commands are told by the
    // clock's last failure.
    QString m_failure;
    // Clockings the command's download kept in the reject file instead of the export.
    std::optional<model::DownloadVerdict> m_download;
};

} // namespace kl::devices::zk
