#include "legacy/link/legacy_link.h"

#include "state/app_context.h"

namespace kl::legacy::link {

LegacyLink::LegacyLink(state::AppContext& app, command_run::CancelToken cancel,
                       ReplyHandlers& details, command_run::FamilyBranches& families,
                       RunFileLines& runFiles, TransportOptions options)
    : m_clocks(app), m_services(m_comTimeClock, runFiles), m_timeout(app, m_clocks, m_services),
      m_reception(app, m_clocks, details, m_timeout),
      m_transports(app, cancel, m_clocks, m_comTimeClock, m_reception, m_timeout, details,
                   m_services, std::move(options)),
      m_exchange(app, cancel, m_clocks, m_services, m_transports, m_timeout, families) {}

} // namespace kl::legacy::link
