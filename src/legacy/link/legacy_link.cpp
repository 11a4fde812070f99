/*
 * Builds the legacy link's parts in the order the header declares them, each handed references to
 * the parts built before it, so that the exchange's requests reach the transports, whose replies
 * flow through reception and time-out.
 */
#include "legacy/link/legacy_link.h"

namespace kl::legacy::link {

// Members are initialised in declaration order, not list order: the serial port first, then
// m_services, sequence, time-out, reception, transports and exchange, so each reference passed
// here is already constructed.
LegacyLink::LegacyLink(const command_run::FamilyServices& services, model::RunFlags& runFlags,
                       LinkProgress& progress, LinkClockTable& clocks,
                       command_run::CancelToken cancel, ReplyHandlers& details,
                       command_run::FamilyBranches& families, RunFileLines& runFiles,
                       TransportOptions options)
    : m_services(m_comTimeClock, runFiles), m_timeout(services, progress, clocks, m_services),
      m_reception(services, clocks, m_timeout, m_sequence),
      m_transports(services, progress, cancel, clocks, m_comTimeClock, m_reception, m_timeout,
                   m_services, std::move(options)),
      m_exchange(services, runFlags, progress, cancel, clocks, m_services, m_transports, m_sequence,
                 details, families) {}

} // namespace kl::legacy::link
