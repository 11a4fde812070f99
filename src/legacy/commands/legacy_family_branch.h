#pragma once

#include <QString>

#include "command_run/family_branch.h"
#include "command_run/family_services.h"

namespace kl::device_common {
class ClockingStore;
}
namespace kl::model {
struct ClockRecord;
}
namespace kl::legacy::link {
class LegacyExchange;
} // namespace kl::legacy::link

namespace kl::legacy::commands {
class DetailsDispatch;
class LegacyTemplatePush;
} // namespace kl::legacy::commands

namespace kl::legacy::commands {

// The four-character site and clock parts of the frames sent to `clock`: "****" for a stored
// "*", else the number written with four digits, read as the clock's address is read. False,
// with the reason, when either is not a number.
bool frameAddressTexts(const model::ClockRecord& clock, QString& siteText, QString& clockText,
                       QString& failure);

// The legacy clocks' branch: each command goes out through the legacy exchange as the
// requests of its catalogue row, with the payloads that depend on the clock (its settings
// file, its time and daylight-saving season) built first. Commands a legacy clock does not
// take are skipped with a message line. The lines of a records file go out as the payload of
// their upload command, counted into packets, to the clocks of every family without an upload
// path of its own; such a family may take a request over (FamilyBranch::takeOverLegacyRequest).
class LegacyFamilyBranch final : public command_run::FamilyBranch {
public:
    // Each command starts the exchange's link session with what the program set for it, and
    // comes back with what the replies learned of the clock. The template push builds its
    // requests' payloads through `details`.
    LegacyFamilyBranch(const command_run::FamilyServices& services,
                       device_common::ClockingStore& clockings,
                       legacy::link::LegacyExchange& exchange, DetailsDispatch& details,
                       LegacyTemplatePush& templates)
        : m_services(services), m_clockings(clockings), m_exchange(exchange), m_details(details),
          m_templates(templates) {}

    // Ends the run after a reported failure: a site or clock number that is not a number, a
    // time zone missing for a set-time payload, a command outside the legacy catalogue.
    model::CommandOutcome sendCommand(command_run::RunSession& session) override;
    // The host the clock's connection letter names ("N" its IP address, "D" its host name)
    // and its remote port, or the settings' RemoteIPPort when it has none.
    QString unusableAddressReason(const model::ClockRecord& clock) const override;
    // The template archive of newly registered fingers spans the commands of one run.
    void startRun() override;
    void endRun() override;

private:
    struct Serving;

    bool serve(const command_run::RunSession& session, model::CommandOutcome& outcome);

    bool sendLegacyCommand(const Serving& serving);
    void sayHowFarLinesWent(const Serving& serving, bool sent);
    void sayPartDone(const Serving& serving);
    model::CommandOutcome pushTemplates(const command_run::RunSession& session);

    const command_run::FamilyServices m_services;
    device_common::ClockingStore& m_clockings;
    legacy::link::LegacyExchange& m_exchange;
    DetailsDispatch& m_details;
    LegacyTemplatePush& m_templates;
};

} // namespace kl::legacy::commands
