#pragma once

#include <QString>

#include "model/command_code.h"

namespace kl::app {
class ErrorReporter;
}

namespace kl::legacy::link {

// The cloud service client, for the job upload of a cloud clock.
class LinkCloudService {
public:
    virtual ~LinkCloudService() = default;

    // Runs `command` on the cloud; true when it succeeded, with a short account in `result`.
    virtual bool blnTempovantCloudAPI(CommandCode command, QString& result, QString& extra) = 0;
    // strCloudStatusText of the status code of the last cloud reply.
    virtual QString lastStatusText() = 0;
};

// Stands in until the cloud service client exists: every command is reported as work not
// done and fails.
class NotBuiltCloudService final : public LinkCloudService {
public:
    explicit NotBuiltCloudService(app::ErrorReporter& reporter) : m_reporter(reporter) {}
    bool blnTempovantCloudAPI(CommandCode command, QString& result, QString& extra) override;
    QString lastStatusText() override;

private:
    app::ErrorReporter& m_reporter;
};

} // namespace kl::legacy::link
