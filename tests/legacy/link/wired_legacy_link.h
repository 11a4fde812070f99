#pragma once

#include <vector>

#include "legacy/commands/details_dispatch.h"
#include "legacy/link/legacy_link.h"
#include "legacy/link/settings_clock_table.h"
#include "model/ext_db_settings.h"
#include "support/recording_link_progress.h"
#include "support/standalone_family_services.h"

namespace kl::test {

// The legacy link wired as the program wires it, over what `family` lends it, to one legacy
// clock, 1.1 (site "1", clock "1"): `clock` says how it is reached.
class WiredLegacyLink {
public:
    WiredLegacyLink(StandaloneFamilyServices& family, model::ClockRecord clock,
                    command_run::FamilyBranches& families, legacy::link::RunFileLines& runFiles,
                    legacy::commands::DetailsTable handlers,
                    legacy::link::TransportOptions options = {})
        : m_clockTable{withNumbers(std::move(clock))},
          m_clocks{m_clockTable, m_extDb, family.errors}, m_details{{family.services(), m_progress},
                                                                    std::move(handlers)},
          m_link{family.services(),
                 family.flags,
                 m_progress,
                 m_clocks,
                 command_run::CancelToken(family.flags),
                 m_details,
                 families,
                 runFiles,
                 std::move(options)} {}

    legacy::link::LegacyLink& link() { return m_link; }
    // The lines the link showed, in order.
    const QStringList& shown() const { return m_progress.lines; }

    // The clock's status request; false when the exchange could not send it.
    bool sendStatus() {
        legacy::link::CommandInHand status;
        status.command = 13;
        status.clockLabel = QStringLiteral("1.1");
        return m_link.exchange().blnSendCommand(status, QStringLiteral("N"), QStringLiteral("STA"),
                                                QString(), QStringLiteral("0001"),
                                                QStringLiteral("0001"));
    }

private:
    static model::ClockRecord withNumbers(model::ClockRecord clock) {
        clock.SiteNumber = QStringLiteral("1");
        clock.ClockNumber = QStringLiteral("1");
        return clock;
    }

    std::vector<model::ClockRecord> m_clockTable;
    model::ExtDbSettingsRecord m_extDb;
    legacy::link::SettingsClockTable m_clocks;
    RecordingLinkProgress m_progress;
    legacy::commands::DetailsDispatch m_details;
    legacy::link::LegacyLink m_link;
};

} // namespace kl::test
