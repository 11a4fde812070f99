#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// The maker's desktop product may sit beside the program with its own settings file,
// Tempovant.ini, whose [Database] DBFileName names the database file it keeps. Its folder is
// where the product expects the clockings, so the first export slot can be locked to it.

// True when Tempovant.ini exists in the program folder.
bool desktopProductInstalled();

// The folder part of the product's [Database] DBFileName: everything up to and including its
// last path separator ("\" as the product writes it on Windows, or "/"); empty when it has
// none or the key is missing.
QString desktopProductDatabaseFolder(state::AppContext& app);

// True when `folder` can serve as the data folder: not empty and an absolute path. A
// relative folder would name a different place for every working folder the program is
// started from.
bool isUsableDataFolder(const QString& folder);

} // namespace kl::settings
