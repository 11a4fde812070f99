#pragma once

#include <QString>

#include <optional>

#include "model/command_code.h"
#include "model/download_verdict.h"

namespace kl::command_run {
struct RunSession;
}

namespace kl::legacy::link {

// The cloud service client: the commands of a clock served through the cloud, the job upload
// of the legacy exchange included.
class LinkCloudService {
public:
    virtual ~LinkCloudService() = default;

    // Runs `command` on the cloud; true when it succeeded, with a short account in `result`.
    // `address` stands for the configured cloud address where a command takes one. A clocking
    // download needs the `session` of the clock it serves.
    virtual bool blnTempovantCloudAPI(model::CommandCode command, QString& result, QString& address,
                                      const command_run::RunSession* session = nullptr) = 0;
    // strCloudStatusText of the status code of the last cloud reply.
    virtual QString lastStatusText() = 0;
    // Why the last command failed when the cause was not a status the service answered with
    // (a clocking download's pending record or export files, a ceiling, a request that brought
    // no answer or a status lastStatusText() has no words for), else lastStatusText().
    virtual QString lastFailureReason() { return lastStatusText(); }
    // What the last command's clocking download came to; none when it downloaded nothing.
    virtual std::optional<model::DownloadVerdict> lastDownload() const { return {}; }
    // The last command sent nothing and owes nothing (it does not apply in the service's mode,
    // or had nothing to send), in the clock's result words; empty when it ran.
    virtual QString lastNothingSent() const { return {}; }
};

} // namespace kl::legacy::link
