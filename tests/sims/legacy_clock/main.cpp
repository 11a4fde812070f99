// kl_legacy_clock_sim: a legacy time clock on TCP (127.0.0.1) and/or a tty, answering the
// host's framed requests from a scenario and logging every frame it receives. README.md
// describes the options, the scenario file and the reply layout.

#include <cstdio>
#include <memory>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include "endpoints.h"
#include "fast_tcp_server.h"
#include "frame_log.h"
#include "scenario.h"
#include "simulated_clock.h"
#include "termination_signals.h"

using namespace kl::sims::legacy_clock;

namespace {

// 2 for bad options or a bad scenario, 1 when a port, tty or log cannot be opened.
constexpr int kExitUsage = 2;
constexpr int kExitUnavailable = 1;

// Returns the code so that callers can write return fail(...) in one step.
int fail(int code, const QString& message) {
    std::fprintf(stderr, "kl_legacy_clock_sim: %s\n", qPrintable(message));
    return code;
}

// Lines that a starter waits for: flushed at once, since stdout is a pipe then.
void announce(const QString& line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool readScenario(const QString& path, Scenario& scenario, QString& error) {
    // An empty path selects the scenario compiled into the Qt resources (the ":/" prefix).
    const QString source = path.isEmpty() ? ":/legacy_clock/default_scenario.json" : path;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read the scenario " + source + ": " + file.errorString();
        return false;
    }
    if (!parseScenario(file.readAll(), scenario, error)) {
        // The parser's message is prefixed with the source, so the built-in scenario's errors name
        // its resource path.
        error = "scenario " + source + ": " + error;
        return false;
    }
    return true;
}

// The fast mode: TCP alone, served without the event loop.
int serveFast(SimulatedClock& clock, FrameLog& log, quint16 port, int quitDescriptor) {
    FastTcpServer server(clock, log);
    QString error;
    if (!server.listen(port, error))
        return fail(kExitUnavailable, error);
    // With --port 0 this line carries the port actually bound; READY follows only once listening
    // succeeds.
    announce("PORT " + QString::number(server.port()));
    announce("READY");
    // Blocks until the quit descriptor is readable or poll fails; either way the exit code is 0.
    server.serve(quitDescriptor);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Only fast mode passes this descriptor on; the event-loop path does not read it here.
    const int quitDescriptor = quitOnTerminationSignals();
    QCommandLineParser parser;
    parser.setApplicationDescription("A legacy time clock for trying and testing Kestrelink.");
    parser.addHelpOption();
    const QCommandLineOption portOption(
        "port", "Listen on 127.0.0.1:<port> (0: a free port; the default without --tty).", "port");
    const QCommandLineOption ttyOption(
        "tty", "Answer on the tty <path> (TCP as well only with --port).", "path");
    const QCommandLineOption scenarioOption(
        "scenario", "Answer as the JSON <file> says (default: the built-in scenario).", "file");
    const QCommandLineOption logOption(
        "log", "Append one line per received frame to <file> (default: standard output).", "file");
    const QCommandLineOption fastOption(
        "fast", "Answer at once over TCP: no scripted pauses or split replies, the frame log "
                "buffered.");
    parser.addOptions({portOption, ttyOption, scenarioOption, logOption, fastOption});
    // process() prints help or an error and exits on --help or an unknown option.
    parser.process(app);

    const bool useTty = parser.isSet(ttyOption);
    // Examples: no options gives TCP alone; --tty gives tty alone; --tty with --port gives both.
    const bool useTcp = parser.isSet(portOption) || !useTty;
    const bool fast = parser.isSet(fastOption);
    if (fast && useTty)
        return fail(kExitUsage, "--fast answers on TCP only, not on a tty");
    quint16 port = 0;
    if (parser.isSet(portOption)) {
        bool ok = false;
        // toUInt rejects text and negative numbers; "70000" parses but fails the 65535 bound.
        const uint value = parser.value(portOption).toUInt(&ok);
        if (!ok || value > 65535)
            return fail(kExitUsage, "--port wants a number from 0 to 65535");
        port = static_cast<quint16>(value);
    }

    QString error;
    Scenario scenario;
    if (!readScenario(parser.value(scenarioOption), scenario, error))
        return fail(kExitUsage, error);
    FrameLog log;
    // fast is passed as buffered, so only fast mode skips the flush after each line.
    if (!log.open(parser.value(logOption), fast, error))
        return fail(kExitUnavailable, error);
    // The scenario has been moved into the clock and is not read again.
    SimulatedClock clock(std::move(scenario));
    if (fast)
        return serveFast(clock, log, port, quitDescriptor);

    // The endpoints live in these pointers until app.exec() returns, so their servers and ports
    // stay open for the whole run.
    std::unique_ptr<TcpEndpoint> tcp;
    if (useTcp) {
        tcp = std::make_unique<TcpEndpoint>(clock, log);
        if (!tcp->listen(port, error))
            return fail(kExitUnavailable, error);
        announce("PORT " + QString::number(tcp->port()));
    }
    std::unique_ptr<TtyEndpoint> tty;
    if (useTty) {
        tty = std::make_unique<TtyEndpoint>(clock, log);
        if (!tty->open(parser.value(ttyOption), error))
            return fail(kExitUnavailable, error);
        // Announces the path as given on the command line.
        announce("TTY " + parser.value(ttyOption));
    }
    announce("READY");
    return app.exec();
}
