/*
 * Finds the desktop product's settings file and database folder, and judges whether a folder can
 * serve as the data folder.
 */
#include "settings/desktop_product.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include "settings/ini_access.h"

namespace kl::settings {

bool desktopProductInstalled() {
    return QFile::exists(tempovantIniPath());
}

QString desktopProductDatabaseFolder(state::AppContext& app) {
    const QString fileName =
        strGetTempovantIniFileDetail(app, QStringLiteral("Database"), QStringLiteral("DBFileName"));
    // Either separator counts. With none, -1 + 1 gives an empty result; "C:\Data\tv.db" gives
    // "C:\Data\".
    const qsizetype lastSeparator =
        std::max(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
    return fileName.left(lastSeparator + 1);
}

bool isUsableDataFolder(const QString& folder) {
    return !folder.isEmpty() && QDir::isAbsolutePath(folder);
}

} // namespace kl::settings
