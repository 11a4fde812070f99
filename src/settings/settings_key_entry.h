#pragma once

#include <functional>
#include <span>
#include <type_traits>

#include <QString>

#include "base/value_helpers.h"
#include "settings/settings_keys.h"

namespace kl::settings {

// When the load reads a key: before the clock table, or after it for a key whose default is
// decided from the clocks.
enum class KeyReadStep { BeforeClocks, AfterClocks };

// What the save does right after writing a key that ends a group of keys.
enum class AfterKeyWrite { Nothing, PumpEvents, ClockTable, TimeZoneTable };

// One key of a settings section: where it stands and how its field is read (its default
// standing in for an empty value) and written. Each key has exactly one entry, so its field,
// its default, its reader and its writer cannot disagree.
template <class Record> struct SettingsKey {
    QString section;
    QString name;
    std::function<void(SettingsKeyReader&, Record&)> read;        // empty: never read
    std::function<void(SettingsKeyWriter&, const Record&)> write; // empty: never written
    KeyReadStep readStep = KeyReadStep::BeforeClocks;
    AfterKeyWrite afterWrite = AfterKeyWrite::Nothing;
};

// A key's default: a fixed value, or one decided at load time (from the clock, the key
// material, an older key or the clocks just loaded).
template <class T> class KeyDefault {
public:
    KeyDefault(T value) : m_value(std::move(value)) {}
    KeyDefault(const char* value) requires std::is_same_v<T, QString>
        : m_value(QLatin1String(value)) {}
    KeyDefault(T (*decide)(SettingsKeyReader&)) : m_decide(decide) {}

    T operator()(SettingsKeyReader& in) const { return m_decide ? m_decide(in) : m_value; }

private:
    T m_value{};
    T (*m_decide)(SettingsKeyReader&) = nullptr;
};

// Applied to a stored text that is not empty: a clean-up or the replacement of an outdated
// value.
using StoredTextRule = QString (*)(const QString& stored);

// Where a scrambled key's default stands in: for an empty stored text only, or also for a
// stored text that unscrambles to nothing.
enum class ScrambledDefault { WhenStoredEmpty, WhenPlainEmpty };

// The key of slot `slot` of an indexed key family: the stem followed by the slot number.
inline QString slotKey(const char* stem, int slot) {
    return QLatin1String(stem) + QString::number(slot);
}

// Builds the entries of `Record`'s keys. `field` is a data member pointer or a slot(...) of
// an array member.
template <class Record> struct KeysOf {
    using Key = SettingsKey<Record>;

    template <class Array> static auto slot(Array Record::*member, int n) {
        return [ member, n ](auto& record) -> auto& {
            return (record.*member)[n];
        };
    }

    // "True"/"False"; read with blnStrToBool.
    template <class Field>
    static Key flag(const QString& section, const QString& name, Field field,
                    KeyDefault<bool> whenEmpty) {
        return {section, name,
                [=](SettingsKeyReader& in, Record& r) {
                    const QString stored = in.text(section, name);
                    std::invoke(field, r) =
                        stored.isEmpty() ? whenEmpty(in) : base::blnStrToBool(stored);
                },
                [=](SettingsKeyWriter& out, const Record& r) {
                    out.flag(section, name, std::invoke(field, r));
                }};
    }

    // Stored as held.
    template <class Field>
    static Key text(const QString& section, const QString& name, Field field,
                    KeyDefault<QString> whenEmpty = QString(), StoredTextRule rule = nullptr) {
        return {section, name,
                [=](SettingsKeyReader& in, Record& r) {
                    const QString stored = in.text(section, name);
                    if (stored.isEmpty())
                        std::invoke(field, r) = whenEmpty(in);
                    else
                        std::invoke(field, r) = rule ? rule(stored) : stored;
                },
                [=](SettingsKeyWriter& out, const Record& r) {
                    out.text(section, name, std::invoke(field, r));
                }};
    }

    // A folder, see SettingsKeyReader::folder.
    template <class Field>
    static Key folder(const QString& section, const QString& name, Field field) {
        return {section, name,
                [=](SettingsKeyReader& in, Record& r) {
                    std::invoke(field, r) = in.folder(section, name);
                },
                [=](SettingsKeyWriter& out, const Record& r) {
                    out.folder(section, name, std::invoke(field, r));
                }};
    }

    // A whole number of the 16-bit range; any other text ends the load.
    template <class Field>
    static Key wholeNumber16(const QString& section, const QString& name, Field field,
                             const char* whenEmpty) {
        return {section, name,
                [=](SettingsKeyReader& in, Record& r) {
                    qint32 number = 0;
                    if (in.wholeNumber16(section, name, QLatin1String(whenEmpty), number))
                        std::invoke(field, r) =
                            static_cast<std::remove_cvref_t<decltype(std::invoke(field, r))>>(
                                number);
                },
                [=](SettingsKeyWriter& out, const Record& r) {
                    out.wholeNumber(section, name, std::invoke(field, r));
                }};
    }

    // A decimal number; a text that is not numeric (empty included) gives `whenNotNumeric`.
    template <class Field>
    static Key decimal(const QString& section, const QString& name, Field field,
                       double whenNotNumeric) {
        return {section, name,
                [=](SettingsKeyReader& in, Record& r) {
                    std::invoke(field, r) = in.number(section, name, whenNotNumeric);
                },
                [=](SettingsKeyWriter& out, const Record& r) {
                    out.decimal(section, name, std::invoke(field, r));
                }};
    }

    // Plain in memory, scrambled with the key material's scrambler key in the file; written
    // trimmed.
    template <class Field>
    static Key scrambled(const QString& section, const QString& name, Field field,
                         KeyDefault<QString> whenEmpty = QString(),
                         ScrambledDefault when = ScrambledDefault::WhenPlainEmpty) {
        return {section, name,
                [=](SettingsKeyReader& in, Record& r) {
                    const QString stored = in.text(section, name);
                    QString plain = stored.isEmpty() && when == ScrambledDefault::WhenStoredEmpty
                                        ? whenEmpty(in)
                                        : in.unscrambled(stored);
                    if (plain.isEmpty() && when == ScrambledDefault::WhenPlainEmpty)
                        plain = whenEmpty(in);
                    std::invoke(field, r) = plain;
                },
                [=](SettingsKeyWriter& out, const Record& r) {
                    out.scrambled(section, name, std::invoke(field, r));
                }};
    }

    // Read by the load and never written.
    static Key readOnly(Key key) {
        key.write = nullptr;
        return key;
    }

    // Written by the save and never read.
    static Key writeOnly(Key key) {
        key.read = nullptr;
        return key;
    }

    // Never read; written as `value` gives it.
    static Key writtenAs(const QString& section, const QString& name, QString (*value)()) {
        return {section, name, nullptr, [=](SettingsKeyWriter& out, const Record&) {
                    out.text(section, name, value());
                }};
    }

    static Key readAfterClocks(Key key) {
        key.readStep = KeyReadStep::AfterClocks;
        return key;
    }

    static Key then(AfterKeyWrite after, Key key) {
        key.afterWrite = after;
        return key;
    }
};

// Reads the keys of `step` in table order; false as soon as one fails (the reader keeps why).
template <class Record>
bool readSettingsKeys(std::span<const SettingsKey<Record>> keys, KeyReadStep step,
                      SettingsKeyReader& in, Record& record) {
    for (const SettingsKey<Record>& key : keys) {
        if (!key.read || key.readStep != step)
            continue;
        key.read(in, record);
        if (in.failed())
            return false;
    }
    return true;
}

} // namespace kl::settings
