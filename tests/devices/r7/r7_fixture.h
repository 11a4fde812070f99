#pragma once

#include <deque>
#include <memory>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "devices/r7/r7_clock_sim.h"
#include "devices/r7/r7_request.h"
#include "model/firmware_crc_info.h"
#include "model/r7_model_settings.h"
#include "model/r7_version_info.h"
#include "settings/data_paths.h"
#include "support/fake_run_session.h"
#include "support/folder_clocking_store.h"
#include "support/pinned_clock.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// Clock 1.2, an R7-series clock with the login "admin"/"1234", over fakes of what the program
// lends the R7 commands: settings of the test's own (the "data" folder of a program folder of
// its own is export destination 0, the audit log on), the program's data in memory and a
// clocking store in a folder of its own.
class R7Test : public ::testing::Test {
protected:
    R7Test() {
        QDir().mkpath(folder.filePath("data"));
        services.settings.ClockImportExportDir[0] = folder.filePath("data");
        services.settings.TransFileFormat[0] = "TXT";
        services.settings.AuditLogEnabled = true;
        services.settings.LogGeneralErrors = true;
        services.data.employeeUploadFile =
            settings::dataFilePath(services.settings, "Employee.txt");
    }

    // Starts a fresh simulator with `scenario` (login "admin"/"1234" unless it says
    // otherwise) and points the clock at it.
    void startClock(const QJsonObject& scenario = {}) {
        sim = std::make_unique<R7ClockSim>();
        ASSERT_TRUE(startWithTestLogin(*sim, scenario)) << sim->failure().toStdString();
        clock.RemotePort = QString::number(sim->port());
    }

    // A session on the clock as it stands, as the dispatch would make one for `command`.
    FakeRunSession& session(model::CommandCode command = model::Command::DownloadWithClear) {
        return sessions.emplace_back(services, clock, command, inputs);
    }
    // The clock's call as the family branch makes it, its login open.
    devices::r7::R7Call call() {
        return {services.services(),
                facts(),
                *session(),
                {clock.UserName, clock.Password},
                findings.emplace_back()};
    }
    // Makes `lines` (each "<clock address>,<payload>") the upload file `name` of the data
    // folder, as the program loads it.
    void uploadFile(const QString& name, const QStringList& lines) {
        std::vector<model::FileDetailsRecord>& records =
            services.data.uploadFiles[settings::dataFilePath(services.settings, name)];
        records.clear();
        for (const QString& line : lines)
            records.push_back({line.left(9), line.mid(10)});
    }
    // What the windows and clock tools share with the R7 commands.
    devices::r7::R7RunFacts facts() { return {r7Model, r7Version, firmwareCrc}; }

    // Every progress line the calls' sessions said, in order.
    QStringList progressLines() {
        QStringList lines;
        for (FakeRunSession& made : sessions)
            lines += made.reporter().progressLines;
        return lines;
    }
    QString progressText() { return progressLines().join("\r\n"); }

    // The payroll file's bytes as the downloads' saves left them.
    QByteArray exportedBytes() const { return fileBytes(clockings.exportPath()); }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20240920.log"); }
    static QByteArray fileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    StandaloneFamilyServices services;
    model::ClockRecord clock = r7TestClock();
    model::R7ModelSettings r7Model;
    model::R7VersionInfo r7Version;
    model::FirmwareCrcInfo firmwareCrc;
    // What the program sets for the commands of the calls made.
    command_run::CommandInputs inputs;
    // The sessions of the calls made, and what each call learned of the clock, as a command's
    // outcome holds it.
    std::deque<FakeRunSession> sessions;
    std::deque<model::ClockFindings> findings;
    // Where downloads keep clockings.
    QTemporaryDir storeFolder;
    FolderClockingStore clockings{storeFolder.path()};
    std::unique_ptr<R7ClockSim> sim;
};

} // namespace kl::test
