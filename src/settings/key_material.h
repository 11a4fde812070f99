#pragma once

#include <QString>

#include "model/key_material.h"

namespace kl::platform {
class ProfileFiles;
}

namespace kl::settings {

// <program folder>/KVDClockKeys.ini, section [KEYS].
QString keyMaterialPath();

// Reads the key file into `keys`; a key that is missing or empty in it takes its default. A
// missing key file is created (mode 0600) with the defaults. False, with the reason, when the
// file cannot be read or created, or holds an AES key or IV that is not 64 or 32 hex
// digits: the stored credentials cannot be opened then, and `keys` is left unchanged.
bool loadKeyMaterial(platform::ProfileFiles& profiles, KeyMaterial& keys, QString& failure);

} // namespace kl::settings
