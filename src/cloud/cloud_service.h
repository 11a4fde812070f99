#pragma once

#include <optional>

#include <QString>

#include "model/clock_findings.h"
#include "model/command_code.h"
#include "model/download_verdict.h"

namespace kl::command_run {
struct RunSession;
}

namespace kl::cloud {

// What one command on the cloud came to.
struct CloudCommandResult {
    // Its flow reached one of its successful ends, or it does not apply here (skipped).
    bool succeeded = false;
    // strCloudStatusText of the status code of the command's last reply.
    QString statusText = {};
    // Why it failed when the cause was not a status the service answered with (a clocking
    // download's pending record or export files, a ceiling, a request that brought no answer
    // or a status statusText has no words for), else statusText.
    QString failureReason = {};
    // It failed because the service's last request brought no answer.
    bool unanswered = false;
    // The service answered the last request, whatever its status.
    bool answered = false;
    // What its clocking download came to; none when it downloaded nothing.
    std::optional<model::DownloadVerdict> download = {};
    // It sent nothing and owes nothing, as it does not apply in the service's mode, in the
    // clock's result words ("Skipped: ..."); empty when it ran.
    QString nothingSent = {};
    // It had nothing to send, and why ("Nothing to send: ..."): carried out; empty otherwise.
    QString nothingToSend = {};
    // What a status poll learned of the clock's pending work.
    model::ClockFindings learned = {};
};

// The cloud service client: the commands of a clock served through the cloud, the job upload
// of the legacy exchange included.
class CloudService {
public:
    virtual ~CloudService() = default;

    // Runs `command` on the cloud, with a short account added to `result`. `address` stands
    // for the configured cloud address where a command takes one. A clocking download needs
    // the `session` of the clock it serves.
    virtual CloudCommandResult runCommand(model::CommandCode command, QString& result,
                                          QString& address,
                                          const command_run::RunSession* session = nullptr) = 0;
};

} // namespace kl::cloud
