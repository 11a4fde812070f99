#pragma once

#include "comms/comms_engine.h"
#include "comms/dashboard_neighbours.h"
#include "comms/family_branches.h"
#include "comms/run_files.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/link/legacy_link.h"
#include "legacy/link/link_neighbours.h"

namespace kl::comms {

// The comms engine as the program runs it: the legacy link with its Details handlers, the
// command-line run files, and stand-ins for the device families, the cloud client, the
// time-zone table and the dashboard's neighbours that are not built yet. One per process;
// the dashboard drives it.
class CommsWiring {
public:
    // `transport` says where serial ports lead (see readTransportOptions).
    CommsWiring(app::AppContext& app, legacy::link::TransportOptions transport);
    CommsWiring(const CommsWiring&) = delete;
    CommsWiring& operator=(const CommsWiring&) = delete;

    CommsEngine& engine() { return m_engine; }
    RunFiles& runFiles() { return m_runFiles; }
    legacy::link::LinkServices& linkServices() { return m_link.services(); }

    // The dashboard's neighbours, all stand-ins until they are built.
    DashboardPorts neighbours() { return {m_neighbours, m_neighbours, m_neighbours, m_neighbours}; }

private:
    legacy::commands::DetailsDispatch m_details;
    legacy::link::NotBuiltTimeZones m_zones;
    legacy::link::NotBuiltCloudService m_cloud;
    RunFiles m_runFiles;
    legacy::link::LegacyLink m_link;
    NotBuiltFamilyBranch m_zkTeco;
    NotBuiltFamilyBranch m_r7;
    NotBuiltFamilyBranch m_faceTerminal;
    NotBuiltTemplatePush m_templates;
    NotBuiltNeighbours m_neighbours;
    CommsEngine m_engine;
};

} // namespace kl::comms
