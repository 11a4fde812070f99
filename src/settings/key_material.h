#pragma once

#include <QString>

#include "model/key_material.h"

namespace kl::platform {
class ProfileFiles;
}

namespace kl::settings {

// <program folder>/KVDClockKeys.ini, section [KEYS].
QString keyMaterialPath();

// The key of KVDClock.ini's [DETAILS] that notes which keys its secrets are under.
inline const QString KeyFingerprintName = QStringLiteral("KeyFingerprint");

// Which scrambler key, AES key and IV these are, without giving them away: the first 16 hex
// digits of the SHA-256 of the three.
QString keyFingerprint(const model::KeyMaterial& keys);

// What a key file that loadKeyMaterial has to create holds. A KVDClock.ini that exists
// without its key file (copied from another installation) was written with the built-in
// keys; a new installation, whose KVDClock.ini is written in the same step, gets a scrambler
// key, AES key and IV of its own from the system's random source.
enum class NewKeyFile { BuiltInKeys, KeysOfItsOwn };

// Reads the key file into `keys`; a key that is missing or empty in it takes its default. A
// missing key file is created (mode 0600) as `newFile` says; the web credentials and the
// GPRS password always start with their defaults.
//
// `noted` is the fingerprint KVDClock.ini noted for its secrets, empty for a file written
// before key files existed. With a note, the keys must be the noted ones: a missing key file,
// or keys of another fingerprint (a scrambler key, AES key or IV missing from the file taking
// its default) are refused, naming the missing key, and nothing is created: built-in or new
// keys would open the stored secrets to garbage and store anything saved afterwards under
// the wrong keys.
//
// False, with the reason (naming KVDClockKeys.ini and the key), when the keys are refused,
// the file cannot be read or created, or it holds an AES key or IV that is not 64 or 32 hex
// digits: the stored credentials cannot be opened then, and `keys` is left unchanged.
bool loadKeyMaterial(platform::ProfileFiles& profiles, model::KeyMaterial& keys, QString& failure,
                     NewKeyFile newFile = NewKeyFile::BuiltInKeys,
                     const QString& noted = QString());

} // namespace kl::settings
