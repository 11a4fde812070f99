#include "legacy/link/command_catalogue.h"

#include <array>

namespace kl::legacy::link {

namespace {

using namespace Qt::StringLiterals;

constexpr std::array<CatalogueRow, CatalogueRowCount> makeCatalogue() {
    std::array<CatalogueRow, CatalogueRowCount> rows{};
    rows[0] = {"HYG"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[1] = {"STD"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[2] = {"DLS"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[3] = {"VER"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[4] = {"SRE"_L1, "T"_L1, "ARE"_L1, "O"_L1};
    rows[5] = {"RSC"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[6] = {"DLR"_L1, "F"_L1, "NBR"_L1, "I"_L1};
    rows[7] = {"DLC"_L1, "F"_L1, "NBR"_L1, "I"_L1};
    rows[8] = {"WCS"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[9] = {"RCS"_L1, "F"_L1, ""_L1, "I"_L1};
    rows[10] = {"UED"_L1, "T"_L1, "AED"_L1, "O"_L1};
    rows[11] = {"UFK"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[12] = {"ULM"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[13] = {"STA"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[14] = {"RRO"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[15] = {"UDC"_L1, "T"_L1, "ADC"_L1, "O"_L1};
    rows[16] = {"UJC"_L1, "T"_L1, "AJC"_L1, "O"_L1};
    rows[17] = {"HYG"_L1, "T"_L1, "DFT"_L1, "I"_L1};
    rows[26] = {"DET"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[27] = {"DFT"_L1, "T"_L1, "DAT"_L1, "I"_L1};
    rows[28] = {"UFD"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[29] = {"WJR"_L1, "F"_L1, ""_L1, "N"_L1};
    rows[30] = {"TAR"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[31] = {"SBS"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[32] = {"FUR"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[33] = {"INA"_L1, "F"_L1, ""_L1, "O"_L1};
    rows[34] = {"INV"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[35] = {"FIR"_L1, "T"_L1, ""_L1, "O"_L1};
    rows[36] = {"CSC"_L1, "T"_L1, ""_L1, "N"_L1};
    rows[37] = {"WCS"_L1, "T"_L1, ""_L1, "O"_L1};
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
