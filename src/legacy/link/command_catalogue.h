#pragma once

#include <QLatin1StringView>

#include "model/command_code.h"

namespace kl::legacy::link {

// One row of the legacy command catalogue. Cells are compared without regard to case; an
// empty payload flag means no payload.
struct CatalogueRow {
    // Three-letter code of the command's first request.
    QLatin1StringView WireCode;
    // "T" when the command's payload is built before the exchange, "F" when it has none.
    QLatin1StringView PayloadFlag;
    // Code of the second and later requests of a multi-block exchange.
    QLatin1StringView FollowOnCode;
    // "N" no bulk data, "O" bulk data goes out to the clock, "I" it comes in from the clock.
    QLatin1StringView Direction;
};

// Rows 0 to 75; commands that legacy clocks do not take have an empty row.
constexpr model::CommandCode CatalogueRowCount = 76;

// The row of `command`, or nullptr for a number outside the catalogue (such as 100). Two
// rows may share a wire code, so a row is always chosen by its number.
const CatalogueRow* catalogueRow(model::CommandCode command);

} // namespace kl::legacy::link
