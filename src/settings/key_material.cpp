#include "settings/key_material.h"

#include <optional>

#include <QFile>
#include <QRegularExpression>

#include "platform/profile_files.h"
#include "platform/program_folder.h"

namespace kl::settings {

namespace {

const QString Section = QStringLiteral("KEYS");

struct KeyField {
    const char* name;
    QString KeyMaterial::*field;
};

const KeyField Fields[] = {
    {"ScramblerKey", &KeyMaterial::ScramblerKey},
    {"AesKey", &KeyMaterial::AesKeyHex},
    {"AesIV", &KeyMaterial::AesIvHex},
    {"WebUserName", &KeyMaterial::DefaultWebUserName},
    {"WebPassword", &KeyMaterial::DefaultWebPassword},
    {"GPRSPassword", &KeyMaterial::DefaultGprsPassword},
};

bool isHex(const QString& text, qsizetype digits) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    return text.size() == digits && hex.match(text).hasMatch();
}

bool createKeyFile(platform::ProfileFiles& profiles, const QString& path, QString& failure) {
    const KeyMaterial defaults;
    platform::ProfileBatch batch(profiles, path);
    for (const KeyField& key : Fields) {
        if (!profiles.writeValue(path, Section, QLatin1String(key.name), defaults.*key.field,
                                 failure))
            return false;
    }
    return batch.commit(failure);
}

} // namespace

QString keyMaterialPath() {
    return platform::programPath(QStringLiteral("KVDClockKeys.ini"));
}

bool loadKeyMaterial(platform::ProfileFiles& profiles, KeyMaterial& keys, QString& failure) {
    const QString path = keyMaterialPath();
    if (!QFile::exists(path) && !createKeyFile(profiles, path, failure))
        return false;

    KeyMaterial loaded;
    for (const KeyField& key : Fields) {
        std::optional<QString> value;
        if (!profiles.readValue(path, Section, QLatin1String(key.name), value, failure))
            return false;
        if (value && !value->isEmpty())
            loaded.*key.field = *value;
    }
    if (!isHex(loaded.AesKeyHex, 64) || !isHex(loaded.AesIvHex, 32)) {
        failure = QStringLiteral("%1: the AES key must be 64 and the IV 32 hex digits").arg(path);
        return false;
    }
    keys = loaded;
    return true;
}

} // namespace kl::settings
