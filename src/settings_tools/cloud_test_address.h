#pragma once

#include <QString>

namespace kl::settings_tools {

// The address the cloud credentials test asks: for "Tempovant Cloud APIv1(Pull)" the endpoint
// followed by "/APIv1/rest/Account/GetSubscription?API_key=" and the key as typed,
// percent-encoded so it stays one query value; for "Tempovant Cloud APIv2" the endpoint alone;
// for any other mode "" (modes compared without regard to case).
QString cloudTestAddress(const QString& connectionType, const QString& endpoint,
                         const QString& consumerKey);

} // namespace kl::settings_tools
