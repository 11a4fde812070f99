#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include "app/startup.h"
#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "platform/regional_settings.h"
#include "state/app_context.h"
#include "support/legacy_clock_sim.h"
#include "support/recording_neighbours.h"
#include "support/scripted_dialogs.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// The dashboard wired as the program wires it, in a program folder of its own whose data
// folder is "Data", with scripted dialogs and recording neighbours. A test writes its site's
// settings (writeSite) and, for clocks, starts the legacy clock simulator (startSim), then
// loads the dashboard (load).
class DashboardFixture : public ::testing::Test {
protected:
    DashboardFixture() {
        QDir().mkpath(folder.filePath("Data"));
        site.dataFolder = folder.filePath("Data");
    }
    ~DashboardFixture() override { platform::pinShortDateFormatInUse(std::nullopt); }

    // Starts the simulator with `scenario` and points `clocks` TCP clocks at it.
    bool startSim(const QByteArray& scenario = {}, int clocks = 1) {
        if (!sim.start(scenario)) {
            ADD_FAILURE() << sim.errorText().toStdString();
            return false;
        }
        for (int i = 0; i < clocks; ++i) {
            TestClock clock;
            clock.clock = QString::number(i + 1);
            clock.name = QString("Clock %1").arg(i + 1);
            clock.port = sim.port();
            site.clocks << clock;
        }
        return true;
    }

    void writeSite() { folder.writeFile("KVDClock.ini", site.kvdClockIni()); }

    // Reads the settings as the start does and loads the dashboard; false when the load
    // ended the program. The dashboard asks `scheduler` for the schedule and the alarm mail,
    // and `externalDb` for the database worker, when they are given, else the recording
    // neighbours.
    bool load(comms::RepeatSchedulerPort* scheduler = nullptr,
              comms::ExternalDbPort* externalDb = nullptr) {
        app::blnAppInit(app);
        app::blnReadSettingsAtStart(app);
        comms = std::make_unique<comms::CommsWiring>(app, transport);
        comms::DashboardPorts ports = neighbours.ports();
        dashboard = std::make_unique<comms::Dashboard>(
            app, *comms,
            comms::DashboardPorts{scheduler ? *scheduler : ports.scheduler,
                                  externalDb ? *externalDb : ports.externalDb, ports.timeZoneUpdate,
                                  ports.windows});
        ended = std::make_unique<QSignalSpy>(dashboard.get(), &comms::Dashboard::ended);
        return dashboard->Form_Load();
    }

    // Highlights `command` in the command list; false when the list does not offer it.
    bool highlight(qint16 command) {
        const auto& entries = dashboard->commandEntries();
        for (qsizetype row = 0; row < entries.size(); ++row) {
            if (entries[row].Code == command) {
                dashboard->setHighlightedCommand(row);
                return true;
            }
        }
        return false;
    }

    QByteArray data(const QString& name) const { return folder.readFile("Data/" + name); }
    QStringList dataLines(const QString& name) const {
        QStringList lines = QString::fromLatin1(data(name)).split("\r\n");
        if (lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    // The message fields (the sixth) of CMD_STATUS.TXT after its header.
    QStringList resultMessages() const {
        QStringList messages;
        for (const QString& line : dataLines("CMD_STATUS.TXT").mid(1))
            messages << line.section(',', 5);
        return messages;
    }
    QByteArray auditLog() const { return folder.auditLog(); }
    QList<QString> boxTitles() const {
        QList<QString> titles;
        for (const auto& asked : dialogs.asked())
            titles << asked.title;
        return titles;
    }

    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestSite site;
    LegacyClockSim sim;
    RecordingNeighbours neighbours;
    // Where the serial clocks' port numbers lead (SerialPorts.ini's overrides).
    legacy::link::TransportOptions transport;
    state::AppContext app;
    std::unique_ptr<comms::CommsWiring> comms;
    std::unique_ptr<comms::Dashboard> dashboard;
    std::unique_ptr<QSignalSpy> ended;
};

} // namespace kl::test
