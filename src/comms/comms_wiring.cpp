/*
 * Builds the comms objects once, with each member handed the ones built before it. It then
 * registers every family's branch over them and lights the receive lamp on each Details reply. It
 * also reads the serial-port targets that the link's transport is given.
 */
#include "comms/comms_wiring.h"

#include "base/error_numbers.h"
#include "legacy/link/serial_ports_file.h"
#include "settings/ini_access.h"
#include "state/app_context.h"

namespace kl::comms {

// Members are built in the header's declaration order, and these initializers rely on it:
// m_services uses m_data, m_link uses m_details, m_families and m_runFiles, and the engine comes
// last. Reordering the fields would hand out unbuilt members.
CommsWiring::CommsWiring(state::AppContext& app, legacy::link::TransportOptions transport)
    : m_clockings(app), m_data(app), m_services(familyServices(app, m_data)), m_linkViews(app),
      m_details(legacy::commands::HandlerContext{m_services, m_linkViews.progress}),
      m_cloud(m_services, cloudApiPeers(app), cloud::CloudTimeouts, &m_clockings), m_runFiles(app),
      m_families(app), m_link(m_services, app.flags, m_linkViews.progress, m_linkViews.clocks,
                              command_run::CancelToken(app.flags), m_details, m_families,
                              m_runFiles, std::move(transport)),
      m_templates(m_services, m_linkViews.clocks), m_neighbours(app.reporter),
      m_engine(std::make_unique<CommsEngine>(app, m_details,
                                             DispatchPeers{m_families, m_link.services()})) {
    // Registration waits for the body because it needs m_link and m_templates, which are built
    // after m_families.
    registerFamilyBranches(
        app, m_families, {m_data, m_clockings, m_link.exchange(), m_cloud, m_details, m_templates});
    QObject::connect(&m_details, &legacy::commands::DetailsDispatch::replyReceived, &app.lamps,
                     &base::StatusLamps::subShowClockReceiveLight);
}

legacy::link::TransportOptions readTransportOptions(state::AppContext& app) {
    legacy::link::TransportOptions options;
    QString failure;
    // A failed read is reported as non-fatal and the options are still returned, so the program
    // carries on.
    if (!legacy::link::blnReadSerialPorts(app.profiles, options.SerialDevices, failure))
        app.reporter.subReportError(false, QStringLiteral("frmComms"),
                                    QStringLiteral("Form_Load()"), QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
    return options;
}

} // namespace kl::comms
