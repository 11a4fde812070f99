#include "comms/program_services.h"

#include "cloud/tempovant_cloud_api.h"
#include "comms/link_program_views.h"
#include "legacy/link/result_lines.h"
#include "settings/clock_files.h"
#include "settings/clock_lines.h"
#include "settings/employee_converters.h"

#include "base/value_helpers.h"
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

QString ProgramDataStore::employeeUploadPath() {
    return settings::employeeUploadSource(m_app);
}

model::EmployeeRecord& ProgramDataStore::currentEmployee() {
    return m_app.CurrentEmployee;
}

void ProgramDataStore::openWebCredentials(model::ClockRecord& clock) {
    settings::openWebCredentials(m_app, clock);
}

void ProgramDataStore::keepClockFirmware(qint16 clockIndex, const QString& firmware) {
    if (model::isClockIndex(m_app.ClockTable, clockIndex))
        m_app.ClockTable[size_t(clockIndex)].FirmwareVersion = firmware;
}

bool ProgramDataStore::writeUserProfileFile(const QString& cardNumber, const QString& profile,
                                            const QString& templateFormat) {
    return settings::blnWriteUserProfileFile(m_app, cardNumber, profile, templateFormat);
}

void ProgramDataStore::writeIniItem(const QString& section, const QString& key,
                                    const QString& value, const QString& path) {
    settings::subWriteIniFileItem(m_app, section, key, value, path);
}

bool ProgramDataStore::writeClockFile(const QString& name, const QString& reply) {
    return settings::blnWriteClockFile(m_app, name, reply);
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

void ProgramDataStore::loadEmployeesAndTemplateFiles() {
    settings::blnGetEmployeeFile(m_app);
    settings::subCheckEmployeeImages(m_app);
}

bool ProgramDataStore::templateFilesFound() const {
    return !m_app.BioFileNames.isEmpty();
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
    return legacy::link::runLogClockName(linkClockTable(m_app), clockIndex);
}

command_run::FamilyServices familyServices(state::AppContext& app, command_run::ProgramData& data) {
    return {app.log,  app.reporter,      app.lamps, app.settings,
            app.keys, app.TimeZoneTable, app.flags, data};
}

std::function<void(const QString& line)> programProgress(state::AppContext& app) {
    return [&app](const QString& line) {
        state::subShowProgressInfo(app, line, false);
    };
}

cloud::CloudApiPeers cloudApiPeers(state::AppContext& app) {
    return {app.ExtDbSettings, command_run::CancelToken(app.flags), programProgress(app)};
}

} // namespace kl::comms
