#include "comms/program_services.h"

#include "cloud/tempovant_cloud_api.h"
#include "legacy/link/result_lines.h"
#include "settings/employee_converters.h"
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

// The cloud's data.

std::vector<model::JobRecord>& ProgramDataStore::jobTable() {
    return m_app.JobTable;
}

std::vector<model::EmployeeRecord>& ProgramDataStore::employeeTable() {
    return m_app.EmployeeTable;
}

std::vector<model::EmployeeRecord>& ProgramDataStore::cloudUploadEmployeeTable() {
    return m_app.CloudUploadEmployeeTable;
}

std::vector<model::NamePair>& ProgramDataStore::modelTable() {
    return m_app.ModelTable;
}

bool ProgramDataStore::convertRosteringContacts() {
    return settings::blnConvertShiftharborToEmployeeTxt(m_app);
}

QString ProgramDataStore::runLogClockName(qint32 clockIndex) {
    return legacy::link::runLogClockName(m_app, clockIndex);
}

std::function<void(const QString& line)> programProgress(state::AppContext& app) {
    return [&app](const QString& line) {
        state::subShowProgressInfo(app, line, false);
    };
}

cloud::CloudApiPeers cloudApiPeers(state::AppContext& app) {
    return {app.ExtDbSettings, app.run, command_run::CancelToken(app.flags), programProgress(app)};
}

} // namespace kl::comms
