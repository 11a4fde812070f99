/*
 * Maps the ConnectionType text to an IntegrationMode by comparing its trimmed value, without
 * regard to case, with six fixed names. It also sorts modes into the cloud client set and the
 * desktop database set. Any other text, the empty string included, gives NotUsed.
 */
#include "external_db/integration_mode.h"

#include <array>
#include <utility>

namespace kl::external_db {

using namespace Qt::StringLiterals;

IntegrationMode integrationModeOf(const QString& connectionType) {
    static const std::array<std::pair<QString, IntegrationMode>, 6> Modes = {{
        {u"PeopleSoft"_s, IntegrationMode::PeopleSoft},
        {u"TempovantV2"_s, IntegrationMode::TempovantV2},
        {u"TempovantV3"_s, IntegrationMode::TempovantV3},
        {u"Tempovant Cloud (Push)"_s, IntegrationMode::CloudPush},
        {u"Tempovant Cloud APIv1(Pull)"_s, IntegrationMode::CloudPull},
        {u"Tempovant Cloud APIv2"_s, IntegrationMode::CloudApiV2},
    }};
    for (const auto& [name, mode] : Modes) {
        // Example: "  peoplesoft " matches PeopleSoft.
        if (connectionType.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return mode;
    }
    return IntegrationMode::NotUsed;
}

bool isCloudClientMode(IntegrationMode mode) {
    return mode == IntegrationMode::CloudPull || mode == IntegrationMode::CloudApiV2;
}

bool isDesktopDatabaseMode(IntegrationMode mode) {
    return mode == IntegrationMode::TempovantV2 || mode == IntegrationMode::TempovantV3;
}

} // namespace kl::external_db
