#pragma once

#include "cloud/tempovant_cloud_api.h"
#include "comms/comms_engine.h"
#include "comms/dashboard_neighbours.h"
#include "comms/family_registry.h"
#include "comms/link_program_views.h"
#include "comms/program_clocking_store.h"
#include "comms/program_services.h"
#include "comms/run_files.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/commands/template_push.h"
#include "legacy/link/legacy_link.h"

namespace kl::comms {

// The comms engine as the program runs it: the legacy link with its Details handlers, the
// command-line run files, the template push, the
// family registry with every family's branch, the cloud command dispatcher, and stand-ins for
// the dashboard's neighbours that are not built yet. One per process; the dashboard drives it.
class CommsWiring {
public:
    // `transport` says where serial ports lead (SerialPorts.ini).
    CommsWiring(state::AppContext& app, legacy::link::TransportOptions transport);
    CommsWiring(const CommsWiring&) = delete;
    CommsWiring& operator=(const CommsWiring&) = delete;

    CommsEngine& engine() { return *m_engine; }
    cloud::TempovantCloudApi& cloud() { return m_cloud; }
    RunFiles& runFiles() { return m_runFiles; }
    legacy::link::LinkServices& linkServices() { return m_link.services(); }
    // Every family's branch; the clock service tools reach theirs through it.
    FamilyRegistry& families() { return m_families; }

    // The dashboard's neighbours, all stand-ins until they are built.
    DashboardPorts neighbours() { return {m_neighbours, m_neighbours, m_neighbours, m_neighbours}; }

private:
    ProgramClockingStore m_clockings;
    ProgramDataStore m_data;
    // What the program lends the families and the legacy link, over m_data.
    command_run::FamilyServices m_services;
    LinkProgramViews m_linkViews;
    legacy::commands::DetailsDispatch m_details;
    cloud::TempovantCloudApi m_cloud;
    RunFiles m_runFiles;
    FamilyRegistry m_families;
    legacy::link::LegacyLink m_link;
    legacy::commands::LegacyTemplatePush m_templates;
    NotBuiltNeighbours m_neighbours;
    std::unique_ptr<CommsEngine> m_engine;
};

// Where this installation's serial ports lead, from SerialPorts.ini; a file that cannot be
// read is reported (logged only) and leaves every port at its standard device.
legacy::link::TransportOptions readTransportOptions(state::AppContext& app);

} // namespace kl::comms
