#pragma once

#include <functional>

#include "command_run/family_services.h"

namespace kl::cloud {
struct CloudApiPeers;
}
namespace kl::state {
struct AppContext;
}

namespace kl::comms {

// The program's own data files and tables, as the settings name and load them, behind every
// port the families reach them through.
class ProgramDataStore final : public command_run::UploadFiles,
                               public command_run::ClockFiles,
                               public command_run::ClockRecords,
                               public command_run::EmployeeTables,
                               public command_run::EmployeeInTransfer,
                               public command_run::TemplateFiles,
                               public command_run::JobAndModelLists {
public:
    explicit ProgramDataStore(state::AppContext& app) : m_app(app) {}

    command_run::UploadFileLoad load(const QString& path) override;
    const std::vector<model::FileDetailsRecord>& lines() const override;
    void keepArrangedLines(std::vector<model::FileDetailsRecord> lines) override;
    QString employeeUploadPath() override;

    bool writeClockFile(const QString& name, const QString& reply) override;
    platform::TextReadStatus readClockSettingsFile(const QString& path, QStringList& lines,
                                                   QString& failure) override;

    void openWebCredentials(model::ClockRecord& clock) override;
    void keepClockFirmware(qint16 clockIndex, const QString& firmware) override;
    QString runLogClockName(qint32 clockIndex) override;

    const std::vector<model::EmployeeRecord>& employees() const override;
    void keepEmployees(std::vector<model::EmployeeRecord> employees) override;
    bool loadEmployeesAndTemplateFiles() override;
    const std::vector<model::EmployeeRecord>& cloudUploadEmployees() const override;
    bool convertRosteringContacts() override;

    const model::EmployeeRecord& employee() const override;
    void keepEmployee(model::EmployeeRecord employee) override;

    bool writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                           const QString& templateText) override;
    bool writeUserProfileFile(const QString& cardNumber, const QString& profile,
                              const QString& templateFormat) override;
    void stampTemplatesChanged() override;

    const std::vector<model::JobRecord>& jobs() const override;
    void keepJobs(std::vector<model::JobRecord> jobs) override;
    const std::vector<model::NamePair>& models() const override;
    void keepModels(std::vector<model::NamePair> models) override;

private:
    state::AppContext& m_app;
};

// What the program lends the families' branches, with `data` behind every data port.
command_run::FamilyServices familyServices(state::AppContext& app, ProgramDataStore& data);

// Shows a progress line as the program shows them, for the work done outside a clock's command.
std::function<void(const QString& line)> programProgress(state::AppContext& app);

// The cloud API's peers over the program state: its integration settings and poll flags, STOP
// as the program's flags hold it, and progress lines as the program shows them.
cloud::CloudApiPeers cloudApiPeers(state::AppContext& app);

} // namespace kl::comms
