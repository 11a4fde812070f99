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

    std::vector<model::JobRecord>& jobTable() override;
    std::vector<model::EmployeeRecord>& employeeTable() override;
    std::vector<model::EmployeeRecord>& cloudUploadEmployeeTable() override;
    std::vector<model::NamePair>& modelTable() override;
    bool convertRosteringContacts() override;
    QString runLogClockName(qint32 clockIndex) override;

    // The legacy family's.
    std::vector<model::FileDetailsRecord>& uploadFileLinesToArrange() override;
    bool lastLoadFoundFileHeld() const override;
    void noteLoadFoundFileHeld(bool held) override;
    void loadEmployeesAndTemplateFiles() override;
    bool templateFilesFound() const override;
    bool writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                           const QString& templateText) override;
    void stampTemplatesChanged() override;

private:
    state::AppContext& m_app;
};

// What the program lends the families' branches, with `data` as its data.
command_run::FamilyServices familyServices(state::AppContext& app, command_run::ProgramData& data);

// Shows a progress line as the program shows them, for the work done outside a clock's command.
std::function<void(const QString& line)> programProgress(state::AppContext& app);

// The cloud API's peers over the program state: its integration settings and poll flags, STOP
// as the program's flags hold it, and progress lines as the program shows them.
cloud::CloudApiPeers cloudApiPeers(state::AppContext& app);

} // namespace kl::comms
