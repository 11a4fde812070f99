#pragma once

#include "command_run/family_services.h"

namespace kl::state {
struct AppContext;
}

namespace kl::comms {

// The program's own data files and tables, as the settings name and load them.
class ProgramDataStore final : public command_run::ProgramData {
public:
    explicit ProgramDataStore(state::AppContext& app) : m_app(app) {}

    bool loadUploadFile(const QString& path) override;
    const std::vector<model::FileDetailsRecord>& uploadFileLines() const override;

    // The legacy family's.
    std::vector<model::FileDetailsRecord>& uploadFileLinesToArrange() override;
    bool lastLoadFoundFileHeld() const override;
    void noteLoadFoundFileHeld(bool held) override;
    QString employeeUploadSource() override;
    void replaceJobs(std::vector<model::JobRecord> jobs) override;
    void loadEmployeesAndTemplateFiles() override;
    std::vector<model::EmployeeRecord>& employees() override;
    bool templateFilesFound() const override;
    bool writeClockSettingsFile(const QString& reply) override;
    bool writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                           const QString& templateText) override;
    void stampTemplatesChanged() override;
    bool readTemplateFile(const QString& userNumber) override;

private:
    state::AppContext& m_app;
};

// What the program lends the families' branches, with `data` as its data.
command_run::FamilyServices familyServices(state::AppContext& app, command_run::ProgramData& data);

} // namespace kl::comms
