#include "legacy/link/command_catalogue.h"

#include <array>

namespace kl::legacy::link {

namespace {

using namespace Qt::StringLiterals;

constexpr std::array<CatalogueRow, CatalogueRowCount> makeCatalogue() {
    std::array<CatalogueRow, CatalogueRowCount> rows{};
    rows[Command::Poll] = {"HYG"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[Command::SetTime] = {"STD"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[Command::SetDaylightSaving] = {"DLS"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[Command::GetVersion] = {"VER"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[Command::SetRelayEvents] = {"SRE"_L1, "T"_L1, "ARE"_L1, "O"_L1};
    rows[Command::SoftReset] = {"RSC"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[Command::DownloadNoClear] = {"DLR"_L1, "F"_L1, "NBR"_L1, "I"_L1};
    rows[Command::DownloadWithClear] = {"DLC"_L1, "F"_L1, "NBR"_L1, "I"_L1};
    rows[Command::WriteSettings] = {"WCS"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[Command::ReadSettings] = {"RCS"_L1, "F"_L1, ""_L1, "I"_L1};
    rows[Command::UploadEmployees] = {"UED"_L1, "T"_L1, "AED"_L1, "O"_L1};
    rows[Command::UploadFunctionKeys] = {"UFK"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[Command::UploadLevelMessages] = {"ULM"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[Command::GetStatus] = {"STA"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[Command::ActivateRemoteRelay] = {"RRO"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[Command::UploadDepartments] = {"UDC"_L1, "T"_L1, "ADC"_L1, "O"_L1};
    rows[Command::UploadJobs] = {"UJC"_L1, "T"_L1, "AJC"_L1, "O"_L1};
    rows[Command::ArchiveNewTemplates] = {"HYG"_L1, "T"_L1, "DFT"_L1, "I"_L1};
    rows[Command::DeleteTemplate] = {"DET"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[Command::DownloadTemplates] = {"DFT"_L1, "T"_L1, "DAT"_L1, "I"_L1};
    rows[Command::UploadTemplate] = {"UFD"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[Command::GetLatestRegistration] = {"WJR"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[Command::RequestTemplateAvailable] = {"TAR"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[Command::SetTemplateStatus] = {"SBS"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[Command::FirmwareUpload] = {"FUR"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[Command::TemplateNotAvailable] = {"INA"_L1, "F"_L1, ""_L1, "O"_L1};
    rows[Command::TemplateNotValid] = {"INV"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[Command::TemplateInformation] = {"FIR"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[Command::ChangeSiteClock] = {"CSC"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[Command::WriteMenuAccessKeys] = {"WCS"_L1, "T"_L1, ""_L1, "O"_L1};
    return rows;
}

constexpr std::array<CatalogueRow, CatalogueRowCount> Catalogue = makeCatalogue();

} // namespace

const CatalogueRow* catalogueRow(CommandCode command) {
    if (command < 0 || command >= CatalogueRowCount)
        return nullptr;
    return &Catalogue[command];
}

} // namespace kl::legacy::link
