#pragma once

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "comms/comms_wiring.h"
#include "state/app_context.h"
#include "support/legacy_clock_sim.h"
#include "support/legacy_network_clock.h"
#include "support/legacy_site_settings.h"
#include "support/melbourne_zone.h"
#include "support/pinned_clock.h"
#include "support/qt_text_printers.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// The program's runs of legacy commands, wired as the program wires them (the comms engine,
// the family registry, the legacy link with its Details handlers, the template push and the
// command-line run files), against the legacy clock simulator: for what only the whole
// program does (an upload file's lines matched to each clock, the template push through the
// engine, the files the program writes). A program folder of its own whose "data" folder is
// export destination 0 ("TXT") and takes the run files, the audit log on, the local zone
// Melbourne. Clocks are added with addClock and all point at the one simulator, which answers
// each by its own numbers; the dashboard's selector shows "All clocks".
class LegacyProgramTest : public ::testing::Test {
protected:
    LegacyProgramTest() {
        QDir().mkpath(folder.filePath("data"));
        useLegacySiteSettings(app.settings, folder.filePath("data"));
        app.TimeZoneTable.push_back(melbourneZone());
        wiring.runFiles().setPaths(folder.filePath("data"));
        engine.selection().CommandHighlighted = true;
        QObject::connect(&app.messageLog, &base::MessageLog::changed, [this](const QString& text) {
            // Each new line is put on top, after the time and a blank.
            lines << text.left(text.indexOf(QStringLiteral("\r\n"))).mid(9);
        });
    }

    bool startSim(const QByteArray& scenario) {
        if (!sim.start(scenario)) {
            ADD_FAILURE() << sim.errorText().toStdString();
            return false;
        }
        return true;
    }

    // A legacy clock on the network at the simulator's port, site "1".
    void addClock(const QString& clockNumber) {
        app.ClockTable.push_back(legacyNetworkClock(sim.port(), clockNumber));
    }

    // The message lines about clocks, oldest first.
    QStringList clockLines() const { return lines.filter(QRegularExpression("^Clock # ")); }
    // The frames the clock received, as "<site>.<clock> <code> <data>".
    QStringList received() const { return sim.frameTexts(); }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }
    // The result file's lines about clocks, as "<clock>,<name>,<connection>,<message>", and
    // the run log's lines, as an unattended run leaves them in the data folder.
    QStringList resultLines() const {
        QStringList clocks;
        for (const QString& line : dataLines("CMD_STATUS.TXT"))
            clocks << line.section(',', 2);
        return clocks;
    }
    QStringList runLogLines() const { return dataLines("KTRLNK.TMP"); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    ScriptedDialogs dialogs;
    state::AppContext app;
    LegacyClockSim sim;
    // The message log's lines, oldest first.
    QStringList lines;
    comms::CommsWiring wiring{app, {}};
    comms::CommsEngine& engine = wiring.engine();
    comms::FamilyRegistry& families = wiring.families();

private:
    QStringList dataLines(const QString& name) const {
        return QString::fromLatin1(folder.readFile("data/" + name))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

} // namespace kl::test
