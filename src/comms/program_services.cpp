/*
 * Puts the program's tables and data files, held in AppContext, behind the command-run ports the
 * device families use. Loads and writes go to the settings functions; tables are handed out by
 * const reference and replaced by move. familyServices bundles the shared program services with
 * one ProgramDataStore for each of the seven data ports. programProgress and cloudApiPeers hand
 * out progress lines and cloud access over the same AppContext.
 */
#include "comms/program_services.h"

#include "base/value_helpers.h"
#include "cloud/tempovant_cloud_api.h"
#include "comms/link_program_views.h"
#include "legacy/link/result_lines.h"
#include "platform/clock.h"
#include "platform/text_lines.h"
#include "settings/clock_files.h"
#include "settings/clock_lines.h"
#include "settings/data_paths.h"
#include "settings/employee_converters.h"
#include "settings/employee_file.h"
#include "settings/ini_access.h"
#include "settings/template_files.h"
#include "settings/upload_file.h"
#include "state/app_context.h"

namespace kl::comms {

using namespace Qt::StringLiterals;

command_run::UploadFileLoad ProgramDataStore::load(const QString& path) {
    // A failed load is told apart by FileLoadError: the locked-file code means another program
    // holds the file, and any other value gives NotLoaded.
    if (settings::blnLoadFileDetails(m_app, path))
        return command_run::UploadFileLoad::Loaded;
    return m_app.FileLoadError == settings::FileLockedError
               ? command_run::UploadFileLoad::HeldByAnotherProgram
               : command_run::UploadFileLoad::NotLoaded;
}

// The reference is to the table object itself, so after keepArrangedLines it reads the new lines.
const std::vector<model::FileDetailsRecord>& ProgramDataStore::lines() const {
    return m_app.FileDetailsTable;
}

void ProgramDataStore::keepArrangedLines(std::vector<model::FileDetailsRecord> lines) {
    m_app.FileDetailsTable = std::move(lines);
}

QString ProgramDataStore::employeeUploadPath() {
    return settings::employeeUploadSource(m_app);
}

bool ProgramDataStore::writeClockFile(const QString& name, const QString& reply) {
    return settings::blnWriteClockFile(m_app, name, reply);
}

platform::TextReadStatus
ProgramDataStore::readClockSettingsFile(const QString& path, QStringList& lines, QString& failure) {
    // An empty path is reported as Missing without touching the disk.
    const platform::TextReadStatus status = path.isEmpty()
                                                ? platform::TextReadStatus::Missing
                                                : platform::readLatin1Lines(path, lines, failure);
    // A command-line run says at its end that a file was held, whichever load found it so.
    m_app.FileLoadError = status == platform::TextReadStatus::InUse ? settings::FileLockedError : 0;
    return status;
}

void ProgramDataStore::openWebCredentials(model::ClockRecord& clock) {
    settings::openWebCredentials(m_app, clock);
}

void ProgramDataStore::keepClockFirmware(qint16 clockIndex, const QString& firmware) {
    // An index outside the clock table is ignored, so the firmware for an unknown clock is dropped
    // without notice.
    if (model::isClockIndex(m_app.ClockTable, clockIndex))
        m_app.ClockTable[size_t(clockIndex)].FirmwareVersion = firmware;
}

QString ProgramDataStore::runLogClockName(qint32 clockIndex) {
    // Builds a fresh clock table view over the program state at each call, so the name follows the
    // table as it stands then.
    return legacy::link::runLogClockName(linkClockTable(m_app), clockIndex);
}

const std::vector<model::EmployeeRecord>& ProgramDataStore::employees() const {
    return m_app.EmployeeTable;
}

void ProgramDataStore::keepEmployees(std::vector<model::EmployeeRecord> employees) {
    m_app.EmployeeTable = std::move(employees);
}

bool ProgramDataStore::loadEmployeesAndTemplateFiles() {
    settings::blnGetEmployeeFile(m_app);
    settings::subCheckEmployeeImages(m_app);
    // Success is judged by BioFileNames alone: true when the load and image check leave at least
    // one template file name, whatever blnGetEmployeeFile returned.
    return !m_app.BioFileNames.isEmpty();
}

const std::vector<model::EmployeeRecord>& ProgramDataStore::cloudUploadEmployees() const {
    return m_app.CloudUploadEmployeeTable;
}

bool ProgramDataStore::convertRosteringContacts() {
    return settings::blnConvertShiftharborToEmployeeTxt(m_app);
}

const model::EmployeeRecord& ProgramDataStore::employee() const {
    return m_app.CurrentEmployee;
}

void ProgramDataStore::keepEmployee(model::EmployeeRecord employee) {
    m_app.CurrentEmployee = std::move(employee);
}

bool ProgramDataStore::writeTemplateFile(const QString& cardNumber, qint16 fingerIndex,
                                         const QString& templateText) {
    return settings::blnWritePacketToBioFile(m_app, cardNumber, fingerIndex, templateText);
}

bool ProgramDataStore::writeUserProfileFile(const QString& cardNumber, const QString& profile,
                                            const QString& templateFormat) {
    return settings::blnWriteUserProfileFile(m_app, cardNumber, profile, templateFormat);
}

void ProgramDataStore::stampTemplatesChanged() {
    // Records the current time, in the general date-time text form, under
    // DATA/LastModifiedBiometrics in the clock INI file.
    settings::subWriteIniFileItem(m_app, u"DATA"_s, u"LastModifiedBiometrics"_s,
                                  base::strGeneralDateTime(platform::Clock::now()),
                                  settings::kvdClockIniPath());
}

const std::vector<model::JobRecord>& ProgramDataStore::jobs() const {
    return m_app.JobTable;
}

void ProgramDataStore::keepJobs(std::vector<model::JobRecord> jobs) {
    m_app.JobTable = std::move(jobs);
}

const std::vector<model::NamePair>& ProgramDataStore::models() const {
    return m_app.ModelTable;
}

void ProgramDataStore::keepModels(std::vector<model::NamePair> models) {
    m_app.ModelTable = std::move(models);
}

command_run::FamilyServices familyServices(state::AppContext& app, ProgramDataStore& data) {
    // The first brace holds the shared program services. The seven data slots after it all get the
    // same store, which inherits every port, and they follow FamilyServices' member order, as
    // aggregate initialisation requires.
    return {
        {app.log, app.reporter, app.lamps, app.settings, app.keys, app.TimeZoneTable, app.flags},
        data,
        data,
        data,
        data,
        data,
        data,
        data};
}

std::function<void(const QString& line)> programProgress(state::AppContext& app) {
    // Captures app by reference, so the function must not outlive the AppContext. Unlike the
    // registry's request lines, no clock label is added to the line.
    return [&app](const QString& line) {
        state::subShowProgressInfo(app, line, false);
    };
}

cloud::CloudApiPeers cloudApiPeers(state::AppContext& app) {
    // The cancel token is built over app.flags, so a STOP set there reaches the cloud API, which
    // shows its progress through programProgress.
    return {app.ExtDbSettings, command_run::CancelToken(app.flags), programProgress(app)};
}

} // namespace kl::comms
