/*
 * Stands in for a family whose branch is not built. Commands and listed legacy requests are not
 * carried out; each is reported on the dashboard's progress lines, labelled with the current
 * clock.
 */
#include "comms/family_branches.h"

#include "base/clock_message.h"
#include "model/device_family.h"
#include "state/app_context.h"

namespace kl::comms {

model::CommandOutcome NotBuiltFamilyBranch::sendCommand(command_run::RunSession& session) {
    const model::CommandCode command = session.command;
    model::CommandOutcome outcome;
    // The outcome keeps its default-constructed values apart from reason, which names the family
    // and the numeric command code.
    outcome.reason = deviceFamilyText(m_family) + QStringLiteral(" is not served yet: command ") +
                     QString::number(command) + QStringLiteral(" not done");
    state::subShowProgressInfo(m_app, base::clockMessage(m_app.run.ClockLabel, outcome.reason),
                               false);
    return outcome;
}

command_run::FamilyBranch::Takeover
NotBuiltFamilyBranch::takeOverLegacyRequest(qint16, const QString& requestCode, QString&) {
    // Matching ignores case. A request code not in m_unsupportedRequests gets NotTaken, which
    // leaves it to the caller as usual.
    if (!m_unsupportedRequests.contains(requestCode, Qt::CaseInsensitive))
        return Takeover::NotTaken;
    state::subShowProgressInfo(
        m_app,
        base::clockMessage(m_app.run.ClockLabel,
                           QStringLiteral("Skipped command not supported on ") +
                               deviceFamilyText(m_family)),
        false);
    return Takeover::Skipped;
}

} // namespace kl::comms
