#pragma once

#include <QString>
#include <QStringList>

#include "command_run/family_branch.h"

namespace kl::state {
struct AppContext;
}

namespace kl::comms {

// Stands in for a family whose branch is not built yet: every command is reported as not
// done ("Clock # <label> - <family> is not served yet: command not done"), not carried out,
// and the run goes on with the next clock. The legacy upload requests in
// `unsupportedRequests` are skipped with "Clock # <label> - Skipped command not supported on
// <family>"; every other one goes out as a frame.
class NotBuiltFamilyBranch final : public command_run::FamilyBranch {
public:
    NotBuiltFamilyBranch(state::AppContext& app, model::DeviceFamily family,
                         QStringList unsupportedRequests = {})
        : m_app(app), m_family(family), m_unsupportedRequests(std::move(unsupportedRequests)) {}
    model::CommandOutcome sendCommand(command_run::RunSession& session) override;
    Takeover takeOverLegacyRequest(qint16 clockIndex, const QString& requestCode,
                                   QString& failure) override;

private:
    state::AppContext& m_app;
    model::DeviceFamily m_family;
    QStringList m_unsupportedRequests;
};

} // namespace kl::comms
