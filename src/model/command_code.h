#pragma once

#include <QtGlobal>

namespace kl::model {

// The number that names a command everywhere: the dashboard's list, the repeat lists, the
// command line, the catalogue rows and every device family's dispatch.
using CommandCode = qint16;

// Every command number in use, by name. Numbers 40 and 44 are not used.
namespace Command {
constexpr CommandCode Poll = 0;
constexpr CommandCode SetTime = 1;
constexpr CommandCode SetDaylightSaving = 2;
constexpr CommandCode GetVersion = 3;
constexpr CommandCode SetRelayEvents = 4;
constexpr CommandCode SoftReset = 5;
constexpr CommandCode DownloadNoClear = 6;
constexpr CommandCode DownloadWithClear = 7;
constexpr CommandCode WriteSettings = 8;
constexpr CommandCode ReadSettings = 9;
constexpr CommandCode UploadEmployees = 10;
constexpr CommandCode UploadFunctionKeys = 11;
constexpr CommandCode UploadLevelMessages = 12;
constexpr CommandCode GetStatus = 13;
constexpr CommandCode ActivateRemoteRelay = 14;
constexpr CommandCode UploadDepartments = 15;
constexpr CommandCode UploadJobs = 16;
constexpr CommandCode ArchiveNewTemplates = 17;
// Commands 18 to 24 are only for clocks served through the cloud; legacy clocks skip them.
constexpr CommandCode DownloadJobsFromCloud = 18;
constexpr CommandCode DownloadDepartmentsFromCloud = 19;
constexpr CommandCode DownloadEmployeesFromCloud = 20;
constexpr CommandCode UploadClockingsToCloud = 21;
constexpr CommandCode UploadJobCostingsToCloud = 22;
constexpr CommandCode UploadEmployeesToCloud = 23;
constexpr CommandCode DownloadClockingsFromCloud = 24;
constexpr CommandCode FirstCloudOnly = DownloadJobsFromCloud;
constexpr CommandCode LastCloudOnly = DownloadClockingsFromCloud;
constexpr CommandCode UploadTemplates = 25;
constexpr CommandCode DeleteTemplate = 26;
constexpr CommandCode DownloadTemplates = 27;
constexpr CommandCode UploadTemplate = 28;
constexpr CommandCode GetLatestRegistration = 29;
constexpr CommandCode RequestTemplateAvailable = 30;
constexpr CommandCode SetTemplateStatus = 31;
constexpr CommandCode FirmwareUpload = 32;
constexpr CommandCode TemplateNotAvailable = 33;
constexpr CommandCode TemplateNotValid = 34;
constexpr CommandCode TemplateInformation = 35;
constexpr CommandCode ChangeSiteClock = 36;
constexpr CommandCode WriteMenuAccessKeys = 37;
constexpr CommandCode DeleteFirmwareFile = 38;
constexpr CommandCode PutFirmwareFile = 39;
constexpr CommandCode SetModel = 41;
constexpr CommandCode SetDealer = 42;
constexpr CommandCode RemoveAdministrators = 43;
constexpr CommandCode SetDdmmAccess = 45;
constexpr CommandCode DeleteLogo = 46;
constexpr CommandCode ReadDeviceKey = 47;
constexpr CommandCode DeleteStoredClockings = 48;
constexpr CommandCode WriteConfigurationDefaults = 49;
constexpr CommandCode ResetDevice = 50;
constexpr CommandCode SetExternalProximityReader = 51;
constexpr CommandCode SetDirectionMode = 52;
constexpr CommandCode UpdateTimeZoneDefinitions = 100;
// Offered by no list or keyword: sets a ZKTeco clock's daylight saving when a caller asks.
constexpr CommandCode ZkDaylightSaving = 1002;
} // namespace Command

} // namespace kl::model
