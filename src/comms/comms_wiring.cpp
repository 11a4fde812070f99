#include "comms/comms_wiring.h"

#include "app/app_context.h"
#include "comms/device_family.h"

namespace kl::comms {

CommsWiring::CommsWiring(app::AppContext& app, legacy::link::TransportOptions transport)
    : m_details(app), m_zones(app.reporter), m_cloud(app.reporter), m_runFiles(app),
      m_link(app, m_details, m_zones, m_cloud, m_runFiles, std::move(transport)),
      m_zkTeco(app, DeviceFamily::ZkTeco), m_r7(app, DeviceFamily::R7),
      m_faceTerminal(app, DeviceFamily::FaceTerminal), m_templates(app), m_neighbours(app.reporter),
      m_engine(app, m_details,
               DispatchPeers{m_link.exchange(), m_link.services(), m_cloud, m_zkTeco, m_r7,
                             m_faceTerminal, m_templates}) {
    QObject::connect(&m_details, &legacy::commands::DetailsDispatch::replyReceived, &app.lamps,
                     &app::StatusLamps::subShowClockReceiveLight);
}

} // namespace kl::comms
