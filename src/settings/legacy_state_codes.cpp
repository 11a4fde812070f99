/*
 * Maps an old state code to its position in a fixed list of ten.
 */
#include "settings/legacy_state_codes.h"

#include <QStringList>

namespace kl::settings {

std::optional<int> legacyStateZoneIndex(const QString& code) {
    static const QStringList codes = {"VIC", "NSW", "SA",  "QLD", "WA",
                                      "ACT", "NT",  "TAS", "NZ",  "HK"};
    // toUpper makes "vic" and "Vic" match; an unknown or empty code gives no value.
    const qsizetype index = codes.indexOf(code.toUpper());
    if (index < 0)
        return std::nullopt;
    return static_cast<int>(index);
}

} // namespace kl::settings
