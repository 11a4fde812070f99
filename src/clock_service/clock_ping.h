#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace kl::state {
struct AppContext;
}

namespace kl::clock_service {

// A program and its argument list.
struct ProgramStart {
    QString program;
    QStringList arguments;
};

// How "Ping" starts the system's ping program for `host`: three echo requests, shown in a
// terminal window of its own (KESTRELINK_TERMINAL, else x-terminal-emulator) that the user
// reads. Nothing when `host` is neither a dotted IPv4 address nor a host name, so no text
// typed into the window can become an option of either program.
std::optional<ProgramStart> pingStart(const QString& host);

// The clock window's "Ping" of `host` (the address or host name as typed): starts the ping
// without waiting for it. A host that is no address or host name gets a box saying so; a
// ping that could not be started gets a box naming the missing terminal and is also
// reported to the audit log. True when it was started.
bool cmdPing(state::AppContext& app, const QString& host);

} // namespace kl::clock_service
