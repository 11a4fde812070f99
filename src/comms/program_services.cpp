#include "comms/program_services.h"

#include "settings/upload_file.h"
#include "state/app_context.h"

namespace kl::comms {

bool ProgramDataStore::loadUploadFile(const QString& path) {
    return settings::blnLoadFileDetails(m_app, path);
}

const std::vector<model::FileDetailsRecord>& ProgramDataStore::uploadFileLines() const {
    return m_app.FileDetailsTable;
}

command_run::FamilyServices familyServices(state::AppContext& app, command_run::ProgramData& data) {
    return {app.log,  app.reporter,      app.lamps, app.settings,
            app.keys, app.TimeZoneTable, app.flags, data};
}

} // namespace kl::comms
