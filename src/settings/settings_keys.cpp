/*
 * Reads and writes single keys of KVDClock.ini with the settings file's conventions. The reader
 * works from one parse it is handed. The writer edits the file on disk in place through the
 * profile store. Both keep only the first failure, so a load or save can run through every key and
 * report one message. Folder and scrambled values are stored in encoded forms. The writer compares
 * against the stored text first, so an unchanged value is written back byte for byte.
 */
#include "settings/settings_keys.h"

#include <optional>

#include <QStringDecoder>

#include "base/value_helpers.h"
#include "settings/ini_access.h"
#include "settings/scrambler.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// The INI engine holds every byte as one Latin-1 character.
QString folderFromStored(const QString& stored) {
    // The Latin-1 round trip recovers the raw bytes. The folder "données" saved as UTF-8 reads
    // from the INI as "donnÃ©es"; toLatin1 gives back its bytes, which decode to "données".
    const QByteArray bytes = stored.toLatin1();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 keep their Latin-1 reading unchanged.
    return utf8.hasError() ? stored : decoded;
}

} // namespace

QString settingsKeyPlace(state::AppContext& app, const QString& section, const QString& key) {
    const QString path = kvdClockIniPath();
    // No line number means the key is missing, and the message then names the file alone.
    const std::optional<qsizetype> line = app.profiles.keyLineNumber(path, section, key);
    const QString file = line ? QStringLiteral("%1 line %2").arg(path).arg(*line) : path;
    return QStringLiteral("%1: [%2] %3").arg(file, section, key);
}

SettingsKeyReader::SettingsKeyReader(state::AppContext& app, platform::ProfileText file)
    : m_app(app), m_file(std::move(file)) {}

QString SettingsKeyReader::text(const QString& section, const QString& key) {
    // A missing key reads as empty text, the same as an empty value.
    return m_file.value(section, key).value_or(QString());
}

QString SettingsKeyReader::folder(const QString& section, const QString& key) {
    return folderFromStored(text(section, key));
}

QString SettingsKeyReader::textOr(const QString& section, const QString& key,
                                  const QString& whenEmpty) {
    const QString value = text(section, key);
    return value.isEmpty() ? whenEmpty : value;
}

QString SettingsKeyReader::unscrambled(const QString& stored) {
    return strDecryptXOR(m_app.reporter, m_app.keys.ScramblerKey, stored);
}

bool SettingsKeyReader::wholeNumber16(const QString& section, const QString& key,
                                      const QString& whenEmpty, qint32& value) {
    // The trim comes after the empty test, so a value of blanks alone is not replaced by whenEmpty
    // and reaches the parse as empty text.
    const QString stored = textOr(section, key, whenEmpty).trimmed();
    const std::optional<qint16> number = base::wholeNumber16(stored);
    if (!number) {
        // Only the first failing key is described; later failures still return false but leave the
        // message.
        if (m_failure.isEmpty()) {
            m_failure = QStringLiteral("%1 = \"%2\" is not a whole number from -32768 to 32767")
                            .arg(settingsKeyPlace(m_app, section, key), stored);
        }
        return false;
    }
    value = *number;
    return true;
}

double SettingsKeyReader::number(const QString& section, const QString& key,
                                 double whenNotNumeric) {
    bool valid = false;
    const double value = base::funcStrToDouble(text(section, key), valid);
    return valid ? value : whenNotNumeric;
}

SettingsKeyWriter::SettingsKeyWriter(state::AppContext& app)
    : m_app(app), m_path(kvdClockIniPath()) {}

void SettingsKeyWriter::text(const QString& section, const QString& key, const QString& value) {
    QString failure;
    // Later writes still go ahead after a failure; only the first message is kept.
    if (!m_app.profiles.writeValue(m_path, section, key, value, failure) && m_failure.isEmpty())
        m_failure = failure;
}

void SettingsKeyWriter::removeSectionKeys(const QString& section,
                                          const platform::ProfileText::LineFilter& remove) {
    QString failure;
    if (!m_app.profiles.removeSectionKeys(m_path, section, failure, remove) && m_failure.isEmpty())
        m_failure = failure;
}

void SettingsKeyWriter::folder(const QString& section, const QString& key, const QString& value) {
    std::optional<QString> stored;
    QString failure;
    // When the stored bytes still decode to the same folder, they are rewritten as they are, so an
    // earlier Latin-1 spelling is not converted.
    if (m_app.profiles.readValue(m_path, section, key, stored, failure) && stored &&
        folderFromStored(*stored) == value) {
        text(section, key, *stored);
        return;
    }
    // Each UTF-8 byte becomes one Latin-1 character, which the INI engine writes back as that
    // byte.
    text(section, key, QString::fromLatin1(value.toUtf8()));
}

void SettingsKeyWriter::flag(const QString& section, const QString& key, bool value) {
    text(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void SettingsKeyWriter::scrambled(const QString& section, const QString& key,
                                  const QString& value) {
    // The scrambler draws its markers at random, so an unchanged value keeps its stored text:
    // otherwise every save would change the file.
    const QString plain = value.trimmed();
    std::optional<QString> stored;
    QString failure;
    // When the read fails or the key is missing, the value is simply scrambled anew.
    if (m_app.profiles.readValue(m_path, section, key, stored, failure) && stored &&
        unscramble(m_app.keys.ScramblerKey, *stored) == plain) {
        text(section, key, *stored);
        return;
    }
    text(section, key, strEncryptXOR(m_app.reporter, m_app.keys.ScramblerKey, plain));
}

void SettingsKeyWriter::wholeNumber(const QString& section, const QString& key, qint64 value) {
    text(section, key, QString::number(value));
}

void SettingsKeyWriter::decimal(const QString& section, const QString& key, double value) {
    // 'g' with 15 digits drops trailing zeros, so 12000 is written as "12000".
    text(section, key, QString::number(value, 'g', 15));
}

} // namespace kl::settings
