#pragma once

#include <QString>

namespace kl::external_db {

// The integration modes of ExtDbSettings.ConnectionType, compared without regard to case.
enum class IntegrationMode {
    NotUsed,
    PeopleSoft,
    TempovantV2,
    TempovantV3,
    CloudPush,
    CloudPull,  // "Tempovant Cloud APIv1(Pull)"
    CloudApiV2, // "Tempovant Cloud APIv2"
};

IntegrationMode integrationModeOf(const QString& connectionType);

// The modes in which the cloud client serves the cloud clock and the worker stays idle.
bool isCloudClientMode(IntegrationMode mode);
// The modes that store clockings in the desktop product's database.
bool isDesktopDatabaseMode(IntegrationMode mode);

} // namespace kl::external_db
