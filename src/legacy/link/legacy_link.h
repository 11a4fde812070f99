#pragma once

#include "legacy/link/frame_sequence.h"
#include "legacy/link/legacy_exchange.h"
#include "legacy/link/legacy_transports.h"
#include "legacy/link/link_services.h"
#include "legacy/link/reply_reception.h"
#include "legacy/link/reply_timeout.h"
#include "platform/io/serial_channel.h"

namespace kl::legacy::link {

// The legacy clock link as one piece, for the comms engine to own: the shared serial port,
// the reply assembly and time-out, the transports and the exchange, wired to each other and
// to the program's clock table.
class LegacyLink {
public:
    // `runFlags` is the run state the link's requests drive (see LegacyExchange);
    // `progress` shows its lines; `clocks` is the program's clock table; `runFiles` are the
    // command-line result files the link writes its lines into; `cancel` is STOP for every
    // wait of the link.
    LegacyLink(const command_run::FamilyServices& services, model::RunFlags& runFlags,
               LinkProgress& progress, LinkClockTable& clocks, command_run::CancelToken cancel,
               ReplyHandlers& details, command_run::FamilyBranches& families,
               RunFileLines& runFiles, TransportOptions options = {});
    LegacyLink(const LegacyLink&) = delete;
    LegacyLink& operator=(const LegacyLink&) = delete;

    LegacyExchange& exchange() { return m_exchange; }
    LinkServices& services() { return m_services; }

private:
    platform::io::SerialChannel m_comTimeClock;
    DashboardLinkServices m_services;
    FrameSequence m_sequence;
    ReplyTimeout m_timeout;
    ReplyReception m_reception;
    LegacyTransports m_transports;
    LegacyExchange m_exchange;
};

} // namespace kl::legacy::link
