#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "command_run/family_branch.h"
#include "command_run/family_services.h"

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
    // Says `text` of the clock a legacy request the branch takes over is for: no session runs
    // then, so the program puts the clock's label before it.
    using ProgressLine = std::function<void(const QString& text)>;

    // Speaks through a client of its own.
    ZkFamilyBranch(const command_run::ProgramFacilities& services,
                   device_common::ClockingStore& clockings, ProgressLine takeoverProgress);
    // Speaks through `clock`, which outlives the branch.
    ZkFamilyBranch(const command_run::ProgramFacilities& services,
                   device_common::ClockingStore& clockings, ProgressLine takeoverProgress,
                   ZkSdkInterface& clock);
    ~ZkFamilyBranch() override;

    // The client the branch speaks through; the clock service tools share it.
    ZkSdkInterface& client() { return m_clock; }

    // Carried out and accepted once the clock did what was asked; ends the run only after a
    // reported failure: a time zone missing for the set-time command. A download's verdict and
    // the time a set-time command sent come back in the outcome.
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
    // What the command in hand came to so far, what it learned of the clock included: each
    // step below fills it in, and every exit of the command leaves with it.
    using Done = model::CommandOutcome;

    // None for a command these clocks do not take.
    std::optional<Outcome> runCommand(const Session& session, Done& done);
    Outcome activateRelay(const Session& session, Done& done);
    Outcome getStatus(const Session& session, Done& done);
    Outcome download(const Session& session, bool clear, Done& done);
    Outcome setTime(const Session& session, Done& done);
    Outcome getVersion(const Session& session, Done& done);
    Outcome softReset(const Session& session, Done& done);
    Outcome setDaylightSaving(const Session& session, Done& done);
    bool connect(const Session& session);
    class DownloadSource;
    device_common::ClearAnswer clearRecords(qint32 saved);
    bool collectClockings(const Session& session, QList<device_common::SinkRecord>& block,
                          QString& failure);
    void succeed(Done& done);
    // Why the command was not carried out: what its download said, else the clock's last
    // failure.
    QString failureReason(const Done& done) const;
    void showNotAnswered(const Session& session, const Done& done);
    // "Clock # <label>" and `text` in the session's progress lines.
    void show(const Session& session, const QString& text);

    command_run::ProgramFacilities m_services;
    ProgressLine m_takeoverProgress;
    device_common::ClockingStore& m_clockings;
    std::unique_ptr<ZkSdkInterface> m_ownClient;
    ZkSdkInterface& m_clock;
    // The command's connection to the clock got no answer.
    bool m_notReached = false;
};

} // namespace kl::devices::zk
