#include "settings/settings_keys.h"

#include <QStringList>

#include "base/value_helpers.h"
#include "settings/ini_access.h"
#include "state/app_context.h"

namespace kl::settings {

QString SettingsKeyReader::text(const QString& section, const QString& key) {
    return strGetIniFileDetail(m_app, section, key);
}

QString SettingsKeyReader::textOr(const QString& section, const QString& key,
                                  const QString& whenEmpty) {
    const QString value = text(section, key);
    return value.isEmpty() ? whenEmpty : value;
}

bool SettingsKeyReader::flag(const QString& section, const QString& key, bool whenEmpty) {
    const QString value = text(section, key);
    return value.isEmpty() ? whenEmpty : app::blnStrToBool(value);
}

bool SettingsKeyReader::wholeNumber16(const QString& section, const QString& key,
                                      const QString& whenEmpty, qint32& value) {
    const QString stored = textOr(section, key, whenEmpty).trimmed();
    bool valid = false;
    const qint32 number = app::lngStrToLong(stored, valid);
    if (!valid || number < -32768 || number > 32767) {
        if (m_failure.isEmpty()) {
            m_failure =
                QStringLiteral("[%1] %2 = \"%3\" is not a whole number from -32768 to 32767")
                    .arg(section, key, stored);
        }
        return false;
    }
    value = number;
    return true;
}

double SettingsKeyReader::number(const QString& section, const QString& key,
                                 double whenNotNumeric) {
    bool valid = false;
    const double value = app::funcStrToDouble(text(section, key), valid);
    return valid ? value : whenNotNumeric;
}

void SettingsKeyWriter::text(const QString& section, const QString& key, const QString& value) {
    QString failure;
    if (!m_app.profiles.writeValue(kvdClockIniPath(), section, key, value, failure) &&
        m_failure.isEmpty())
        m_failure = failure;
}

void SettingsKeyWriter::removeAllKeys(const QString& section) {
    QStringList lines;
    QString failure;
    bool done = m_app.profiles.readSection(kvdClockIniPath(), section, lines, failure);
    for (qsizetype i = 0; done && i < lines.size(); ++i) {
        const qsizetype equals = lines[i].indexOf(QLatin1Char('='));
        if (equals > 0)
            done = m_app.profiles.removeValue(kvdClockIniPath(), section, lines[i].left(equals),
                                              failure);
    }
    if (!done && m_failure.isEmpty())
        m_failure = failure;
}

void SettingsKeyWriter::flag(const QString& section, const QString& key, bool value) {
    text(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void SettingsKeyWriter::wholeNumber(const QString& section, const QString& key, qint64 value) {
    text(section, key, QString::number(value));
}

void SettingsKeyWriter::decimal(const QString& section, const QString& key, double value) {
    text(section, key, QString::number(value, 'g', 15));
}

} // namespace kl::settings
