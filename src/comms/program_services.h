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

private:
    state::AppContext& m_app;
};

// What the program lends the families' branches, with `data` as its data.
command_run::FamilyServices familyServices(state::AppContext& app, command_run::ProgramData& data);

} // namespace kl::comms
