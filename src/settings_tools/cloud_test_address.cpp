/*
 * Picks the address for a cloud credentials test from the connection mode, building a query
 * address only for the pull mode.
 */
#include "settings_tools/cloud_test_address.h"

#include <QUrl>

namespace kl::settings_tools {

using namespace Qt::StringLiterals;

QString cloudTestAddress(const QString& connectionType, const QString& endpoint,
                         const QString& consumerKey) {
    if (connectionType.compare(u"Tempovant Cloud APIv1(Pull)"_s, Qt::CaseInsensitive) == 0)
        return endpoint + u"/APIv1/rest/Account/GetSubscription?API_key="_s +
               QString::fromLatin1(QUrl::toPercentEncoding(consumerKey));
    if (connectionType.compare(u"Tempovant Cloud APIv2"_s, Qt::CaseInsensitive) == 0)
        return endpoint;
    return QString();
}

} // namespace kl::settings_tools
