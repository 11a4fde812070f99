#pragma once

#include <QString>

#include "model/key_material.h"

namespace kl::platform {
class ProfileFiles;
}

namespace kl::settings {

// <program folder>/KVDClockKeys.ini, section [KEYS].
QString keyMaterialPath();

// What a key file that loadKeyMaterial has to create holds. A KVDClock.ini that exists
// without its key file (copied from another installation) was written with the built-in
// keys; a new installation, whose KVDClock.ini is written in the same step, gets a scrambler
// key, AES key and IV of its own from the system's random source.
enum class NewKeyFile { BuiltInKeys, KeysOfItsOwn };

// Reads the key file into `keys`; a key that is missing or empty in it takes its default. A
// missing key file is created (mode 0600) as `newFile` says; the web credentials and the
// GPRS password always start with their defaults. False, with the reason, when the file
// cannot be read or created, or holds an AES key or IV that is not 64 or 32 hex digits: the
// stored credentials cannot be opened then, and `keys` is left unchanged.
bool loadKeyMaterial(platform::ProfileFiles& profiles, model::KeyMaterial& keys, QString& failure,
                     NewKeyFile newFile = NewKeyFile::BuiltInKeys);

} // namespace kl::settings
