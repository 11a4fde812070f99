#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "command_run/family_branch.h"

namespace kl::state {
struct AppContext;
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
    // Speaks through a client of its own.
    ZkFamilyBranch(state::AppContext& app, device_common::ClockingStore& clockings);
    // Speaks through `clock`, which outlives the branch.
    ZkFamilyBranch(state::AppContext& app, device_common::ClockingStore& clockings,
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

    Outcome activateRelay(qint16 clockIndex);
    Outcome getStatus(qint16 clockIndex);
    Outcome download(const command_run::RunSession& session, bool clear);
    Outcome setTime(qint16 clockIndex);
    Outcome getVersion(qint16 clockIndex);
    Outcome softReset(qint16 clockIndex);
    Outcome setDaylightSaving(qint16 clockIndex);
    bool connect(qint16 clockIndex);
    class DownloadSource;
    device_common::ClearAnswer clearRecords(qint32 saved);
    bool collectClockings(qint16 clockIndex, QList<device_common::SinkRecord>& block,
                          QString& failure);
    void succeed();
    QString failureReason() const;
    void showNotAnswered();
    void show(const QString& text);
    QString label() const;

    state::AppContext& m_app;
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
