#pragma once

#include <QString>

namespace kl::cloud {

// The subscription of the organisation that owns the API key, as the service last told it.
// It is only shown: nothing of the program is limited by it.
struct CloudOrganisationRecord {
    QString TradingName = QStringLiteral("-Not Available-");
    bool IsTrial = true;
    bool IsActive = false;
    QString AccountHolder = QStringLiteral("-Not Available-");
    QString SubscriptionExpires = QStringLiteral("-Not Available-"); // as sent
    qint16 GraceDays = 0;
    qint32 MaxLoginUsers = 1;
    qint16 MaxTimeClocks = 1;
};

} // namespace kl::cloud
