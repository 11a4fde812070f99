#include "settings/key_material.h"

#include <optional>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "platform/profile_files.h"
#include "platform/program_folder.h"

namespace kl::settings {

namespace {

const QString Section = QStringLiteral("KEYS");

struct KeyField {
    const char* name;
    QString model::KeyMaterial::*field;
};

const KeyField Fields[] = {
    {"ScramblerKey", &model::KeyMaterial::ScramblerKey},
    {"AesKey", &model::KeyMaterial::AesKeyHex},
    {"AesIV", &model::KeyMaterial::AesIvHex},
    {"WebUserName", &model::KeyMaterial::DefaultWebUserName},
    {"WebPassword", &model::KeyMaterial::DefaultWebPassword},
    {"GPRSPassword", &model::KeyMaterial::DefaultGprsPassword},
};

bool isHex(const QString& text, qsizetype digits) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    return text.size() == digits && hex.match(text).hasMatch();
}

QString randomText(const QString& alphabet, int length) {
    QRandomGenerator* source = QRandomGenerator::system();
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet.at(int(source->bounded(quint32(alphabet.size()))));
    return text;
}

model::KeyMaterial keysOfItsOwn() {
    const QString hexDigits = QStringLiteral("0123456789ABCDEF");
    model::KeyMaterial keys;
    // Printable, without blanks or the profile syntax's "=" and ";", like the built-in key.
    keys.ScramblerKey = randomText(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"), 16);
    keys.AesKeyHex = randomText(hexDigits, 64);
    keys.AesIvHex = randomText(hexDigits, 32);
    return keys;
}

bool createKeyFile(platform::ProfileFiles& profiles, const QString& path, NewKeyFile newFile,
                   QString& failure) {
    const model::KeyMaterial initial =
        newFile == NewKeyFile::KeysOfItsOwn ? keysOfItsOwn() : model::KeyMaterial();
    platform::ProfileBatch batch(profiles, path);
    for (const KeyField& key : Fields) {
        if (!profiles.writeValue(path, Section, QLatin1String(key.name), initial.*key.field,
                                 failure))
            return false;
    }
    return batch.commit(failure);
}

} // namespace

QString keyMaterialPath() {
    return platform::programPath(QStringLiteral("KVDClockKeys.ini"));
}

bool loadKeyMaterial(platform::ProfileFiles& profiles, model::KeyMaterial& keys, QString& failure,
                     NewKeyFile newFile) {
    const QString path = keyMaterialPath();
    if (!QFile::exists(path) && !createKeyFile(profiles, path, newFile, failure))
        return false;

    model::KeyMaterial loaded;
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
