#pragma once

#include <QString>

#include "platform/profile_text.h"

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// Section names of KVDClock.ini.
inline const QString DetailsSection = QStringLiteral("DETAILS");
inline const QString DataSection = QStringLiteral("DATA");
inline const QString ClocksSection = QStringLiteral("CLOCKS");

// Where `key` of `section` stands in KVDClock.ini, for a message about its value: the file's
// path, the key's line number when the file holds the key (a missing key stood for its
// default), then the section and the key: "/srv/kestrelink/KVDClock.ini line 12: [DATA]
// MaxLogSize".
QString settingsKeyPlace(state::AppContext& app, const QString& section, const QString& key);

// Reads single keys of KVDClock.ini, every one from the one parse of it it is given (values
// whole), with the value conventions of the settings file. The first conversion that fails is
// kept; the load that uses the reader ends on it.
class SettingsKeyReader {
public:
    SettingsKeyReader(state::AppContext& app, platform::ProfileText file);

    state::AppContext& app() const { return m_app; }

    // The text as stored (blanks around it dropped).
    QString text(const QString& section, const QString& key);
    // A folder: stored bytes that are valid UTF-8 (as a Linux folder name such as "données"
    // is) are read as UTF-8, any others as Latin-1.
    QString folder(const QString& section, const QString& key);
    // The text, or `whenEmpty` when it is empty or missing.
    QString textOr(const QString& section, const QString& key, const QString& whenEmpty);
    // The plain text of a value kept scrambled with the key material's scrambler key.
    QString unscrambled(const QString& stored);
    // A whole number of the 16-bit range (halves rounded to even), `whenEmpty` standing in
    // for an empty text. False, keeping `value`, when the text is not a number or out of
    // range.
    bool wholeNumber16(const QString& section, const QString& key, const QString& whenEmpty,
                       qint32& value);
    // A number, or `whenNotNumeric` when the text is empty or not numeric.
    double number(const QString& section, const QString& key, double whenNotNumeric);

    bool failed() const { return !m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }

private:
    state::AppContext& m_app;
    const platform::ProfileText m_file;
    QString m_failure;
};

// Writes single keys of KVDClock.ini in place, with the value conventions of the settings
// file. Meant to run inside a batch on the file; the first write that fails is kept.
class SettingsKeyWriter {
public:
    explicit SettingsKeyWriter(state::AppContext& app);

    void text(const QString& section, const QString& key, const QString& value);
    // "True" or "False".
    void flag(const QString& section, const QString& key, bool value);
    // `value` trimmed and scrambled with the key material's scrambler key.
    void scrambled(const QString& section, const QString& key, const QString& value);
    void wholeNumber(const QString& section, const QString& key, qint64 value);
    // Decimal text with up to 15 significant digits, as the settings reader reads it back.
    void decimal(const QString& section, const QString& key, double value);
    // A folder read with SettingsKeyReader::folder: the stored bytes stay as they are while
    // they still name `value`; a changed folder is stored as UTF-8, as Linux names files.
    void folder(const QString& section, const QString& key, const QString& value);
    // Removes the key lines of `section` (those `remove` accepts, when given) in one pass, so
    // the section can be written whole; its header, comments and blank lines stay.
    void removeSectionKeys(const QString& section,
                           const platform::ProfileText::LineFilter& remove = {});

    bool failed() const { return !m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }

private:
    state::AppContext& m_app;
    // Found once: a save writes some hundred keys.
    const QString m_path;
    QString m_failure;
};

} // namespace kl::settings
