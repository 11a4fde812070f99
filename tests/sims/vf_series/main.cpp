// A simulator of ZKTeco VF-series time clocks for the tests: each clock of the scenario
// answers the clocks' TCP protocol on its own address and port and logs every packet it
// receives as one JSON line. See README.md for the scenario and its knobs.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "vf_clock.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    // These defaults apply to every clock. A clock's own "address" or "port" in the scenario
    // overrides them (see readClockSetup).
    parser.addOption({"address", "Address the clocks listen on.", "address", "127.0.0.1"});
    parser.addOption({"port", "Port the clocks listen on (0: a free one).", "port", "4370"});
    parser.addOption({"scenario", "Scenario file (JSON).", "file"});
    parser.addOption({"log", "Where each received packet is logged.", "file"});
    parser.process(app);

    QJsonObject scenario;
    if (parser.isSet("scenario")) {
        QFile file(parser.value("scenario"));
        QJsonParseError error;
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the scenario\n");
            return 2;
        }
        // Without --scenario the object stays empty, and the clocks step below still gives one
        // clock.
        scenario = QJsonDocument::fromJson(file.readAll(), &error).object();
        if (error.error != QJsonParseError::NoError) {
            std::fprintf(stderr, "scenario: %s\n", qPrintable(error.errorString()));
            return 2;
        }
    }
    QJsonArray clocks = scenario["clocks"].toArray();
    // An empty or missing "clocks" list still yields one clock built wholly from defaults.
    if (clocks.isEmpty())
        clocks.append(QJsonObject());

    vfsim::Log log;
    // An empty --log path opens nothing and succeeds, and the clocks then log no packets.
    if (!log.open(parser.value("log"))) {
        std::fprintf(stderr, "cannot open the log\n");
        return 2;
    }
    QList<vfsim::VfClock*> running;
    for (int i = 0; i < clocks.size(); ++i) {
        vfsim::ClockSetup setup;
        setup.address = parser.value("address");
        // Port 0 lets the system pick a free port, and the PORT line printed below reports the one
        // chosen.
        setup.port = quint16(parser.value("port").toUInt());
        QString failure;
        if (!vfsim::readClockSetup(clocks[i].toObject(), setup, failure)) {
            std::fprintf(stderr, "clock %d: %s\n", i, qPrintable(failure));
            return 2;
        }
        // Clocks are never deleted; they run until the process exits.
        auto* clock = new vfsim::VfClock(i, setup, log);
        if (!clock->listen(failure)) {
            std::fprintf(stderr, "clock %d: %s\n", i, qPrintable(failure));
            return 2;
        }
        running << clock;
        // One "PORT n" line per clock in scenario order, then READY. The flush makes both visible
        // through a pipe before the event loop starts.
        std::printf("PORT %u\n", unsigned(clock->port()));
    }
    std::printf("READY\n");
    std::fflush(stdout);
    return app.exec();
}
