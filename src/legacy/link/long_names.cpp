/*
 * Maps a three-letter request code to its long upper-case name for the alarm error list. Each
 * table entry names a catalogue row and which of the row's two codes it describes. The lookup
 * resolves each entry's code through the catalogue at call time and returns the name of the first
 * entry whose code matches, ignoring case. An entry with a negative row stands for the
 * end-transaction request, which has no catalogue row.
 */
#include "legacy/link/long_names.h"

#include <array>

#include "legacy/link/command_catalogue.h"

namespace kl::legacy::link {

namespace {

using namespace Qt::StringLiterals;

// Says which of a catalogue row's two codes an entry names.
enum class Cell { WireCode, FollowOnCode };

struct LongName {
    model::CommandCode row;
    Cell cell;
    // These are Latin-1 views of literals, so the table stays constant and a name becomes a
    // QString only when it is returned.
    QLatin1StringView name;
};

// Looked up through the catalogue, first match wins: NBR, the follow-on of both download
// rows, is named once; WCS and HYG take the names of their first rows.
constexpr std::array<LongName, 31> LongNames{{
    {model::Command::GetStatus, Cell::WireCode, "STATUS"_L1},
    {model::Command::SetTime, Cell::WireCode, "SET TIME AND DATE"_L1},
    {model::Command::SetDaylightSaving, Cell::WireCode, "SET DAYLIGHT SAVINGS"_L1},
    {model::Command::GetVersion, Cell::WireCode, "GET VERSION"_L1},
    {model::Command::DeleteTemplate, Cell::WireCode, "DELETE BIOMETRIC IMAGE"_L1},
    {model::Command::DownloadTemplates, Cell::WireCode, "RETRIEVE BIOMETRIC IMAGE"_L1},
    {model::Command::DownloadTemplates, Cell::FollowOnCode, "RETRIEVE BIOMETRIC IMAGE"_L1},
    {model::Command::UploadTemplate, Cell::WireCode, "SEND BIOMETRIC IMAGE"_L1},
    {model::Command::TemplateNotAvailable, Cell::WireCode, "SEND BIOMETRIC IMAGE NOT AVAILABLE"_L1},
    {model::Command::TemplateNotValid, Cell::WireCode, "SEND BIOMETRIC IMAGE NOT VALID"_L1},
    {model::Command::GetLatestRegistration, Cell::WireCode,
     "WHOS REGISTERED BIOMETRIC IMAGE LATELY"_L1},
    {model::Command::RequestTemplateAvailable, Cell::WireCode, "BIOMETRIC TEMPLATE AVAILABLE"_L1},
    {model::Command::SetRelayEvents, Cell::WireCode, "SET RELAY EVENTS"_L1},
    {model::Command::SetRelayEvents, Cell::FollowOnCode, "ADD RELAY EVENTS"_L1},
    {model::Command::ReadSettings, Cell::WireCode, "READ CLOCK SETTINGS"_L1},
    {model::Command::DownloadNoClear, Cell::WireCode, "DOWNLOAD CLOCKINGS"_L1},
    {model::Command::DownloadNoClear, Cell::FollowOnCode, "DOWNLOAD NEXT BLOCK OF CLOCKINGS"_L1},
    // The end-transaction request has no catalogue cell; it sits here in the order.
    {-1, Cell::WireCode, "END TRANSACTION REQUEST"_L1},
    {model::Command::WriteSettings, Cell::WireCode, "WRITE CLOCK SETTINGS"_L1},
    {model::Command::SoftReset, Cell::WireCode, "RESET CLOCK"_L1},
    {model::Command::DownloadWithClear, Cell::WireCode, "DOWNLOAD CLOCKINGS WITH CLEAR"_L1},
    {model::Command::UploadEmployees, Cell::WireCode, "UPLOAD EMPLOYEE DATA"_L1},
    {model::Command::UploadEmployees, Cell::FollowOnCode, "UPLOAD NEXT BLOCK OF EMPLOYEE DATA"_L1},
    {model::Command::UploadJobs, Cell::WireCode, "UPLOAD JOB COSTING DATA"_L1},
    {model::Command::UploadJobs, Cell::FollowOnCode, "UPLOAD JOB NEXT BLOCK OF COSTING DATA"_L1},
    {model::Command::UploadLevelMessages, Cell::WireCode, "UPLOAD LEVEL MESSAGES"_L1},
    {model::Command::UploadFunctionKeys, Cell::WireCode, "UPLOAD FUNCTION KEYS"_L1},
    {model::Command::Poll, Cell::WireCode, "POLL TIME CLOCK"_L1},
    {model::Command::ActivateRemoteRelay, Cell::WireCode, "ACTIVATE REMAOTE RELAY"_L1},
    {model::Command::UploadDepartments, Cell::WireCode, "UPLOAD DEPARTMENT CODES"_L1},
    {model::Command::FirmwareUpload, Cell::WireCode, "UPLOAD TIMECLOCK FIRMWARE"_L1},
}};

// The code used for entries whose row is negative.
constexpr QLatin1StringView EndTransactionCode = "ETP"_L1;

QLatin1StringView cellCode(const LongName& entry) {
    // Negative rows never reach the catalogue lookup.
    if (entry.row < 0)
        return EndTransactionCode;
    const CatalogueRow& row = *catalogueRow(entry.row);
    // A FollowOnCode entry matches the row's follow-on request, such as the next-block code of a
    // download or upload.
    return entry.cell == Cell::WireCode ? row.WireCode : row.FollowOnCode;
}

} // namespace

QString strWhatCommandInfo(const QString& code) {
    // A linear scan of all 31 entries in table order, so the order settles shared codes: the
    // earlier entry's name is returned.
    for (const LongName& entry : LongNames) {
        if (code.compare(cellCode(entry), Qt::CaseInsensitive) == 0)
            return entry.name;
    }
    // An unknown code gets a single space, not an empty string.
    return QStringLiteral(" ");
}

} // namespace kl::legacy::link
