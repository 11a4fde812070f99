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

    QString employeeUploadPath() override;
    model::EmployeeRecord& currentEmployee() override;
    void openWebCredentials(model::ClockRecord& clock) override;
    void keepClockFirmware(qint16 clockIndex, const QString& firmware) override;
    bool writeUserProfileFile(const QString& cardNumber, const QString& profile,
                              const QString& templateFormat) override;
    void writeIniItem(const QString& section, const QString& key, const QString& value,
                      const QString& path) override;
    bool writeClockFile(const QString& name, const QString& reply) override;

private:
    state::AppContext& m_app;
};

// What the program lends the families' branches, with `data` as its data.
command_run::FamilyServices familyServices(state::AppContext& app, command_run::ProgramData& data);

} // namespace kl::comms
