#pragma once

#include <QString>

namespace kl::model {

// The secrets the program was once built with: the settings scrambler's key, the AES key
// and IV of stored clock credentials, the web credentials a clock gets when none are
// stored, and the default GPRS password. They are settings now, kept out of KVDClock.ini
// (which holds the cipher texts they open) in a key file of their own beside it, readable
// by the owner only. The defaults are the values older installations used, so files
// written by them still read.
struct KeyMaterial {
    QString ScramblerKey = QStringLiteral("qtrbvsh47");
    QString AesKeyHex =
        QStringLiteral("9F3C7A5E2D8B6F4A3E9C5B7D2A8F6E4C9B3D7F5A2E8C6B4D3F9A7C5E2B8D6F4A");
    QString AesIvHex = QStringLiteral("7C4E9A2B5D8F3E6A1C7B9D4E2F8A6C3B");
    QString DefaultWebUserName = QStringLiteral("admin");
    QString DefaultWebPassword = QStringLiteral("quintain");
    QString DefaultGprsPassword = QStringLiteral("80697");

    bool operator==(const KeyMaterial&) const = default;
};

} // namespace kl::model
