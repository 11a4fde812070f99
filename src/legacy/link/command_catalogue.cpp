/*
 * Builds a fixed table of legacy commands, indexed by command number, during compilation and hands
 * out its rows by that number. Each row that is set gives the first request's wire code, the
 * payload flag, the follow-on code and the bulk-data direction. Every number not set here keeps an
 * empty row. catalogueRow is the only way in, and it refuses numbers outside the table.
 */
#include "legacy/link/command_catalogue.h"

#include <array>

namespace kl::legacy::link {

namespace {

using namespace Qt::StringLiterals;

constexpr std::array<CatalogueRow, CatalogueRowCount> makeCatalogue() {
    // Value-initialised first, so every row that the assignments below skip holds four empty
    // views.
    std::array<CatalogueRow, CatalogueRowCount> rows{};
    // Poll and ArchiveNewTemplates share HYG, and WriteSettings and WriteMenuAccessKeys share WCS,
    // so only the row number tells them apart.
    rows[model::Command::Poll] = {"HYG"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[model::Command::SetTime] = {"STD"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[model::Command::SetDaylightSaving] = {"DLS"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[model::Command::GetVersion] = {"VER"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[model::Command::SetRelayEvents] = {"SRE"_L1, "T"_L1, "ARE"_L1, "O"_L1};
    rows[model::Command::SoftReset] = {"RSC"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[model::Command::DownloadNoClear] = {"DLR"_L1, "F"_L1, "NBR"_L1, "I"_L1};
    rows[model::Command::DownloadWithClear] = {"DLC"_L1, "F"_L1, "NBR"_L1, "I"_L1};
    rows[model::Command::WriteSettings] = {"WCS"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[model::Command::ReadSettings] = {"RCS"_L1, "F"_L1, ""_L1, "I"_L1};
    rows[model::Command::UploadEmployees] = {"UED"_L1, "T"_L1, "AED"_L1, "O"_L1};
    rows[model::Command::UploadFunctionKeys] = {"UFK"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[model::Command::UploadLevelMessages] = {"ULM"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[model::Command::GetStatus] = {"STA"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[model::Command::ActivateRemoteRelay] = {"RRO"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[model::Command::UploadDepartments] = {"UDC"_L1, "T"_L1, "ADC"_L1, "O"_L1};
    rows[model::Command::UploadJobs] = {"UJC"_L1, "T"_L1, "AJC"_L1, "O"_L1};
    rows[model::Command::ArchiveNewTemplates] = {"HYG"_L1, "T"_L1, "DFT"_L1, "I"_L1};
    rows[model::Command::DeleteTemplate] = {"DET"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[model::Command::DownloadTemplates] = {"DFT"_L1, "T"_L1, "DAT"_L1, "I"_L1};
    rows[model::Command::UploadTemplate] = {"UFD"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[model::Command::GetLatestRegistration] = {"WJR"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[model::Command::RequestTemplateAvailable] = {"TAR"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[model::Command::SetTemplateStatus] = {"SBS"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[model::Command::FirmwareUpload] = {"FUR"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[model::Command::TemplateNotAvailable] = {"INA"_L1, "F"_L1, ""_L1, "O"_L1};
    rows[model::Command::TemplateNotValid] = {"INV"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[model::Command::TemplateInformation] = {"FIR"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[model::Command::ChangeSiteClock] = {"CSC"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[model::Command::WriteMenuAccessKeys] = {"WCS"_L1, "T"_L1, ""_L1, "O"_L1};
    return rows;
}

// Built during compilation, so the table exists before any code runs and needs no start-up order.
constexpr std::array<CatalogueRow, CatalogueRowCount> Catalogue = makeCatalogue();

} // namespace

const CatalogueRow* catalogueRow(model::CommandCode command) {
    // The signed lower bound matters: without it a negative CommandCode would index before the
    // array. For example, -1 or 76 gives nullptr, while 75 returns the last row, which may be
    // empty.
    if (command < 0 || command >= CatalogueRowCount)
        return nullptr;
    return &Catalogue[command];
}

} // namespace kl::legacy::link
