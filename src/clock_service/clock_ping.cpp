/*
 * Starts the system ping for a clock's address in a terminal window of its own. pingStart checks
 * the host and builds the argument list, terminal picks the terminal program with the advice to
 * show if it cannot start, and cmdPing either shows a box for a bad host or starts the terminal,
 * reporting any failure.
 */
#include "clock_service/clock_ping.h"

#include "clocks/clock_profile_rules.h"
#include "device_common/clock_address_check.h"
#include "platform/dialogs.h"
#include "platform/process_start.h"
#include "platform/program_folder.h"
#include "state/app_context.h"

namespace kl::clock_service {

using namespace Qt::StringLiterals;

namespace {

platform::DesktopHelper terminal() {
    // A non-empty KESTRELINK_TERMINAL wins; an empty one counts as unset.
    const QString chosen = qEnvironmentVariable("KESTRELINK_TERMINAL");
    if (!chosen.isEmpty())
        return {chosen, u"It is named by KESTRELINK_TERMINAL; correct that or unset it."_s};
    return {u"x-terminal-emulator"_s,
            u"The ping is shown in a terminal window. Install a terminal emulator, for "
            u"example with: sudo apt-get install xterm"_s};
}

} // namespace

std::optional<ProgramStart> pingStart(const QString& host) {
    if (!kl::device_common::isIPv4Address(host) && !kl::clocks::isHostName(host))
        return std::nullopt;
    // The terminal is told, through "-e", to run ping with three echo requests ("-c 3") to the
    // host.
    return ProgramStart{terminal().program, {u"-e"_s, u"ping"_s, u"-c"_s, u"3"_s, host}};
}

bool cmdPing(state::AppContext& app, const QString& host) {
    const std::optional<ProgramStart> start = pingStart(host);
    if (!start) {
        platform::dialogs().messageBox(
            u"\"%1\" is not an IP address or host name.\r\nPlease correct it first."_s.arg(host),
            platform::MsgBoxStyle::OkOnly | platform::MsgBoxStyle::Information, u"Ping"_s);
        return false;
    }
    QString failure;
    // `failure` is filled when the start fails, and its text becomes part of the error report.
    if (platform::blnStartDesktopHelper(terminal(), start->arguments, platform::programFolder(),
                                        u"Ping"_s, failure))
        return true;
    app.reporter.subReportError(false, u"frmTimeClockSettings"_s, u"cmdPing_Click"_s, QString(), 0,
                                u"The ping could not be started: "_s + failure);
    return false;
}

} // namespace kl::clock_service
