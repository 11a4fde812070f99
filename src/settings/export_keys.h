#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::model {
struct SettingsRecord;
} // namespace kl::model
namespace kl::settings {

class SettingsKeyReader;

// The export destination keys of [DATA]: five slots (0 the primary, whose folder is also the
// data folder of the upload and import files; 1 to 4 the alternates), each with a folder, a
// file format ("-" for an unused slot) and payroll identifiers, plus three switches. Their
// entries are in the settings key table; the rules of the slots are here.

// The format of an unused slot.
inline const QString UnusedSlotFormat = QStringLiteral("-");

// A stored slot format: "-Not Used-" in any case becomes "-".
QString exportFormatAsStored(const QString& stored);

// After every other [DATA] key: slot 0's folder falls back to the old ClockSettingsDir key,
// then to the program folder; its format to the old unnumbered TransFileFormat key, then to
// "TXT"; an empty format of slots 1 to 4 becomes "-". Then the desktop product check sets
// DatabaseFound and, when Tempovant.ini exists, DatabaseFolder; with the lock on, slot 0
// takes DatabaseFolder instead, unless that folder is empty or relative: such a folder is
// refused with an audit line and slot 0 keeps the folder the keys gave it.
void applyExportFallbacks(state::AppContext& app, SettingsKeyReader& in, model::SettingsRecord& s);

} // namespace kl::settings
