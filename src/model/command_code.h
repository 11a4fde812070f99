#pragma once

#include <QtGlobal>

namespace kl::legacy::link {

// The number that names a command everywhere: the dashboard's list, the repeat lists, the
// command line, the catalogue rows and every device family's dispatch.
using CommandCode = qint16;

// The commands that code refers to by number.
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
constexpr CommandCode GetStatus = 13;
constexpr CommandCode ActivateRemoteRelay = 14;
constexpr CommandCode UploadJobs = 16;
// Commands 18 to 24 are only for clocks served through the cloud; legacy clocks skip them.
constexpr CommandCode FirstCloudOnly = 18;
constexpr CommandCode LastCloudOnly = 24;
constexpr CommandCode UploadTemplates = 25;
constexpr CommandCode DownloadTemplates = 27;
constexpr CommandCode UploadTemplate = 28;
constexpr CommandCode ChangeSiteClock = 36;
// Offered by no list or keyword: sets a ZKTeco clock's daylight saving when a caller asks.
constexpr CommandCode ZkDaylightSaving = 1002;
} // namespace Command

} // namespace kl::legacy::link
