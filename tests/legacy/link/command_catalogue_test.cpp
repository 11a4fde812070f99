/*
 * Tests the legacy command catalogue that catalogueRow looks up by command number. Filled rows are
 * checked against their four cells, rows with no legacy command must be present but blank, and
 * numbers past the catalogue or below zero give no row at all.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "legacy/link/command_catalogue.h"

using kl::legacy::link::catalogueRow;
using kl::legacy::link::CatalogueRowCount;
using kl::model::CommandCode;

namespace {

// Joins the wire code, payload flag, follow-on code and direction with '|'. The row is
// dereferenced without a check, so only numbers that have a row may be passed.
QString cells(CommandCode command) {
    const auto* row = catalogueRow(command);
    return QStringList{row->WireCode, row->PayloadFlag, row->FollowOnCode, row->Direction}.join(
        QLatin1Char('|'));
}

// Each string reads code|flag|follow-on|direction. For example, 10 is "UED|T|AED|O": wire code
// UED, flag T, follow-on AED, direction O. Rows 18 to 25 are absent here because they are blank.
TEST(CommandCatalogue, FilledRowsHoldCodePayloadFollowOnAndDirection) {
    const struct {
        CommandCode command;
        const char* cells;
    } rows[] = {
        {0, "HYG|T||O"},     {1, "STD|T||N"},     {2, "DLS|T||N"},     {3, "VER|F||N"},
        {4, "SRE|T|ARE|O"},  {5, "RSC|F||N"},     {6, "DLR|F|NBR|I"},  {7, "DLC|F|NBR|I"},
        {8, "WCS|T||O"},     {9, "RCS|F||I"},     {10, "UED|T|AED|O"}, {11, "UFK|T||O"},
        {12, "ULM|T||O"},    {13, "STA|F||N"},    {14, "RRO|T||N"},    {15, "UDC|T|ADC|O"},
        {16, "UJC|T|AJC|O"}, {17, "HYG|T|DFT|I"}, {26, "DET|T||N"},    {27, "DFT|T|DAT|I"},
        {28, "UFD|T||O"},    {29, "WJR|F||N"},    {30, "TAR|T||N"},    {31, "SBS|T||N"},
        {32, "FUR|T||N"},    {33, "INA|F||O"},    {34, "INV|T||O"},    {35, "FIR|T||O"},
        {36, "CSC|T||N"},    {37, "WCS|T||O"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(cells(row.command), row.cells);
    }
}

TEST(CommandCatalogue, RowsWithoutALegacyCommandAreEmpty) {
    for (CommandCode command = 0; command < CatalogueRowCount; ++command) {
        // Rows 18 to 25 and every row from 38 up to CatalogueRowCount exist but hold four empty
        // cells, which joins to "|||".
        if ((command >= 18 && command <= 25) || command >= 38) {
            SCOPED_TRACE(command);
            EXPECT_EQ(cells(command), "|||");
        }
    }
}

TEST(CommandCatalogue, NumbersOutsideTheCatalogueHaveNoRow) {
    EXPECT_EQ(catalogueRow(100), nullptr);
    EXPECT_EQ(catalogueRow(76), nullptr);
    EXPECT_EQ(catalogueRow(-1), nullptr);
}

} // namespace
