#pragma once

#include <gtest/gtest.h>

#include "cloud/cloud_sim.h"
#include "cloud/tempovant_cloud_api.h"
#include "comms/program_clocking_store.h"
#include "comms/program_services.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"

namespace kl::test {

// The cloud dispatcher in a program folder of its own, with the clock pinned, the audit and
// error logs on and scripted dialogs; the integration is set to version 2 in Desktop Mode
// with the key "K", pointed at the simulator once a test starts it (startSim).
class CloudFixture : public ::testing::Test {
protected:
    CloudFixture() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.ExtDbSettings.Enabled = true;
        app.ExtDbSettings.ConnectionType = "Tempovant Cloud APIv2";
        app.ExtDbSettings.APIMode = "0";
        app.ExtDbSettings.ConsumerKey = "K";
        app.ExtDbSettings.APIEndPointURL = "https://cloud.kestrelink.invalid";
    }

    bool startSim(const QByteArray& scenario = "{}") {
        if (!sim.start(scenario)) {
            ADD_FAILURE() << sim.failure().toStdString();
            return false;
        }
        app.ExtDbSettings.APIEndPointURL = sim.baseUrl();
        return true;
    }

    // Runs `command` as the per-clock dispatch runs it for the first clock of the table, when
    // there is one; what it came to is kept in `ran`.
    bool run(model::CommandCode command) {
        QString address;
        result.clear();
        if (app.ClockTable.empty()) {
            ran = cloud.runCommand(command, result, address);
        } else {
            TestRunSession session(app, 0, command);
            ran = cloud.runCommand(command, result, address, &*session);
        }
        return ran.succeeded;
    }

    QString auditLog() const {
        return QString::fromLatin1(folder.readFile("Logs/General Logs/Audit_20250115.log"));
    }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2025, 1, 15), QTime(14, 5, 9))};
    ScriptedDialogs dialogs;
    CloudSim sim;
    state::AppContext app;
    // STOP as the program's waits see it.
    command_run::CancelToken cancel{app.flags};
    comms::ProgramClockingStore clockings{app};
    TestFamilyServices family{app};
    cloud::TempovantCloudApi cloud{family.services(),
                                   comms::cloudApiPeers(app),
                                   {std::chrono::seconds(2), std::chrono::seconds(2)},
                                   &clockings};
    QString result;
    cloud::CloudCommandResult ran;
};

} // namespace kl::test
