#include "comms/program_services.h"

#include "base/value_helpers.h"
#include "device_common/template_file_reader.h"
#include "platform/clock.h"
#include "settings/clock_files.h"
#include "settings/data_paths.h"
#include "settings/employee_converters.h"
#include "settings/employee_file.h"
#include "settings/ini_access.h"
#include "settings/template_files.h"
#include "settings/upload_file.h"
#include "state/app_context.h"

namespace kl::comms {

using namespace Qt::StringLiterals;

bool ProgramDataStore::loadUploadFile(const QString& path) {
    return settings::blnLoadFileDetails(m_app, path);
}

const std::vector<model::FileDetailsRecord>& ProgramDataStore::uploadFileLines() const {
    return m_app.FileDetailsTable;
}

// The legacy family's.

std::vector<model::FileDetailsRecord>& ProgramDataStore::uploadFileLinesToArrange() {
    return m_app.FileDetailsTable;
}

bool ProgramDataStore::lastLoadFoundFileHeld() const {
    return m_app.FileLoadError == settings::FileLockedError;
}

void ProgramDataStore::noteLoadFoundFileHeld(bool held) {
    m_app.FileLoadError = held ? settings::FileLockedError : 0;
}

QString ProgramDataStore::employeeUploadSource() {
    return settings::employeeUploadSource(m_app);
}

void ProgramDataStore::replaceJobs(std::vector<model::JobRecord> jobs) {
    m_app.JobTable = std::move(jobs);
}

void ProgramDataStore::loadEmployeesAndTemplateFiles() {
    settings::blnGetEmployeeFile(m_app);
    settings::subCheckEmployeeImages(m_app);
}

std::vector<model::EmployeeRecord>& ProgramDataStore::employees() {
    return m_app.EmployeeTable;
}

bool ProgramDataStore::templateFilesFound() const {
    return !m_app.BioFileNames.isEmpty();
}

bool ProgramDataStore::writeClockSettingsFile(const QString& reply) {
    return settings::blnWriteClockFile(m_app, QString(), reply);
}

bool ProgramDataStore::writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                                         const QString& templateText) {
    return settings::blnWritePacketToBioFile(m_app, cardNumber, fingerIndex, templateText);
}

void ProgramDataStore::stampTemplatesChanged() {
    settings::subWriteIniFileItem(m_app, u"DATA"_s, u"LastModifiedBiometrics"_s,
                                  base::strGeneralDateTime(platform::Clock::now()),
                                  settings::kvdClockIniPath());
}

bool ProgramDataStore::readTemplateFile(const QString& userNumber) {
    return device_common::blnReadPacketFromBioFile(m_app, userNumber);
}

command_run::FamilyServices familyServices(state::AppContext& app, command_run::ProgramData& data) {
    return {app.log,  app.reporter,      app.lamps, app.settings,
            app.keys, app.TimeZoneTable, app.flags, data};
}

} // namespace kl::comms
