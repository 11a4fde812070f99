#pragma once

#include <vector>

#include <gtest/gtest.h>

#include <QStringList>

#include "cloud/cloud_sim.h"
#include "cloud/tempovant_cloud_api.h"
#include "model/clock_record.h"
#include "model/ext_db_settings.h"
#include "support/fake_run_session.h"
#include "support/folder_clocking_store.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// The cloud dispatcher in a program folder of its own, over fakes of what the program lends
// it, with the clock pinned, the audit and error logs on and scripted dialogs; the
// integration is set to version 2 in Desktop Mode with the key "K", pointed at the simulator
// once a test starts it (startSim). Downloaded clockings go to a store in the data folder.
class CloudFixture : public ::testing::Test {
protected:
    CloudFixture() {
        family.settings.AuditLogEnabled = true;
        family.settings.LogGeneralErrors = true;
        link.Enabled = true;
        link.ConnectionType = "Tempovant Cloud APIv2";
        link.APIMode = "0";
        link.ConsumerKey = "K";
        link.APIEndPointURL = "https://cloud.kestrelink.invalid";
    }

    bool startSim(const QByteArray& scenario = "{}") {
        if (!sim.start(scenario)) {
            ADD_FAILURE() << sim.failure().toStdString();
            return false;
        }
        link.APIEndPointURL = sim.baseUrl();
        return true;
    }

    // What the dispatcher reaches beside the family services: the integration's settings,
    // STOP through the services' flags, and the progress lines outside a clock's command.
    cloud::CloudApiPeers peers() {
        return {link, command_run::CancelToken(family.flags), [this](const QString& line) {
                    progressLines << line;
                }};
    }

    // Runs `command` as the per-clock dispatch runs it for the first clock of `clocks`, when
    // there is one; what it came to is kept in `ran`.
    bool run(model::CommandCode command) { return runOn(cloud, command); }
    bool runOn(cloud::TempovantCloudApi& api, model::CommandCode command) {
        QString address;
        result.clear();
        if (clocks.empty()) {
            ran = api.runCommand(command, result, address);
        } else {
            FakeRunSession session(family, clocks, 0, command);
            ran = api.runCommand(command, result, address, &*session);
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
    StandaloneFamilyServices family;
    model::ExtDbSettingsRecord link;
    // The clocks a command may serve; none for the commands outside a clock's.
    std::vector<model::ClockRecord> clocks;
    QStringList progressLines;
    FolderClockingStore clockings{folder.filePath(QStringLiteral("data"))};
    cloud::TempovantCloudApi cloud{
        family.services(), peers(), {std::chrono::seconds(2), std::chrono::seconds(2)}, &clockings};
    QString result;
    cloud::CloudCommandResult ran;
};

} // namespace kl::test
