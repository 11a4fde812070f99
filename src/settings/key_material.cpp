/*
 * Loads the key file in the program folder, creating it on first use; it holds the scrambler key,
 * AES key and IV, plus default web and GPRS credentials, in one [KEYS] section. The Fields table
 * drives every pass. createKeyFile writes the fields in table order inside one ProfileBatch,
 * loadKeyMaterial reads them back in the same order, and keyFingerprint hashes only the rows
 * marked opensSecrets. loadKeyMaterial compares that fingerprint with the one the caller noted and
 * checks the AES lengths before anything reaches the caller's keys.
 */
#include "settings/key_material.h"

#include <optional>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include "base/value_helpers.h"
#include "platform/profile_files.h"
#include "platform/program_folder.h"

namespace kl::settings {

namespace {

const QString Section = QStringLiteral("KEYS");

// Ties a [KEYS] key name to the KeyMaterial member it fills, through a pointer to member, so one
// loop serves reading, writing and hashing.
struct KeyField {
    const char* name;
    QString model::KeyMaterial::*field;
    // The secrets of KVDClock.ini are under this key; the others are defaults of values.
    bool opensSecrets;
};

// Row order is the write order of a new file and the join order of the fingerprint, so reordering
// the first three rows changes every fingerprint.
const KeyField Fields[] = {
    {"ScramblerKey", &model::KeyMaterial::ScramblerKey, true},
    {"AesKey", &model::KeyMaterial::AesKeyHex, true},
    {"AesIV", &model::KeyMaterial::AesIvHex, true},
    {"WebUserName", &model::KeyMaterial::DefaultWebUserName, false},
    {"WebPassword", &model::KeyMaterial::DefaultWebPassword, false},
    {"GPRSPassword", &model::KeyMaterial::DefaultGprsPassword, false},
};

QString putBackAdvice() {
    return QStringLiteral("KVDClock.ini keeps its passwords and command list under this "
                          "installation's keys: put back its KVDClockKeys.ini (from a backup) "
                          "and start again. KVDClock.ini was left as it is.");
}

bool isHex(const QString& text, qsizetype digits) {
    return text.size() == digits && base::isHexDigits(text);
}

// Each character is drawn from alphabet by the system random source.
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
    // 64 and 32 hex digits, the lengths loadKeyMaterial later demands, so a freshly made file
    // passes that check.
    keys.AesKeyHex = randomText(hexDigits, 64);
    keys.AesIvHex = randomText(hexDigits, 32);
    return keys;
}

bool createKeyFile(platform::ProfileFiles& profiles, const QString& path, NewKeyFile newFile,
                   QString& failure) {
    const model::KeyMaterial initial =
        newFile == NewKeyFile::KeysOfItsOwn ? keysOfItsOwn() : model::KeyMaterial();
    // A failed write returns before commit is called; success also needs commit to succeed.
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

QString keyFingerprint(const model::KeyMaterial& keys) {
    QByteArray joined;
    for (const KeyField& key : Fields) {
        // Each secret is followed by a newline so key boundaries count: "ab" then "c" hashes
        // differently from "a" then "bc".
        if (key.opensSecrets)
            joined += (keys.*key.field).toUtf8() + '\n';
    }
    // The first 16 of the digest's 64 hex characters, that is 64 bits of the SHA-256.
    return QString::fromLatin1(
        QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex().left(16));
}

bool loadKeyMaterial(platform::ProfileFiles& profiles, model::KeyMaterial& keys, QString& failure,
                     NewKeyFile newFile, const QString& noted) {
    const QString path = keyMaterialPath();
    if (!QFile::exists(path)) {
        // With a noted fingerprint, a missing file is refused rather than created, since new keys
        // could not match the note.
        if (!noted.isEmpty()) {
            failure = QStringLiteral("KVDClockKeys.ini is missing from %1. ")
                          .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())) +
                      putBackAdvice();
            return false;
        }
        if (!createKeyFile(profiles, path, newFile, failure))
            return false;
    }

    model::KeyMaterial loaded;
    QStringList missing;
    for (const KeyField& key : Fields) {
        std::optional<QString> value;
        if (!profiles.readValue(path, Section, QLatin1String(key.name), value, failure))
            return false;
        // A present but empty value counts as missing, and the member keeps its default.
        if (value && !value->isEmpty())
            loaded.*key.field = *value;
        else if (key.opensSecrets)
            missing << QLatin1String(key.name);
    }
    // Checked only when a note exists; without one any keys pass. The message names the missing
    // secret keys when there are any, and otherwise reports a changed key.
    if (!noted.isEmpty() && keyFingerprint(loaded) != noted) {
        failure = (missing.isEmpty()
                       ? QStringLiteral("The keys in KVDClockKeys.ini (%1) are not the ones "
                                        "KVDClock.ini was saved under: its ScramblerKey, AesKey "
                                        "or AesIV was changed. ")
                             .arg(path)
                       : QStringLiteral("KVDClockKeys.ini (%1) has no %2. ")
                             .arg(path, missing.join(QStringLiteral(" and ")))) +
                  putBackAdvice();
        return false;
    }
    // Runs after the fingerprint check, so with a note a wrong-length key is reached only when it
    // matches the note.
    if (!isHex(loaded.AesKeyHex, 64) || !isHex(loaded.AesIvHex, 32)) {
        failure = QStringLiteral("%1: the AES key must be 64 and the IV 32 hex digits").arg(path);
        return false;
    }
    // keys is assigned only here, after every check passed, so any false return leaves the
    // caller's keys untouched.
    keys = loaded;
    return true;
}

} // namespace kl::settings
