#pragma once

namespace kl::app {
struct AppContext;
}

namespace kl::settings {

class SettingsKeyReader;
class SettingsKeyWriter;
struct SettingsRecord;

// The export destination keys of [DATA]: five slots (0 the primary, whose folder is also the
// data folder of the upload and import files; 1 to 4 the alternates), each with a folder, a
// file format ("-" for an unused slot) and payroll identifiers, plus three switches. The
// settings load and save run these steps in their reading and writing orders.

// ClockImportExportDir0 to ClockImportExportDir4, as stored.
void readExportFolders(SettingsKeyReader& in, SettingsRecord& s);

// LockPrimaryExportToTempovant (default False), LockoutEnabled (False),
// CreateZeoLengthExportsEnabled (True).
void readExportSwitches(SettingsKeyReader& in, SettingsRecord& s);

// For each slot: TransFileFormat ("-Not Used-" in any case becomes "-"), ClientID,
// ClientName, ServerID, ContactName, ContactEmail, ContactPhone, ADPTestMode and
// NotesEnabled (both default False).
void readExportSlots(SettingsKeyReader& in, SettingsRecord& s);

// After every other [DATA] key: slot 0's folder falls back to the old ClockSettingsDir key,
// then to the program folder; its format to the old unnumbered TransFileFormat key, then to
// "TXT"; an empty format of slots 1 to 4 becomes "-". Then the desktop product check sets
// DatabaseFound and, when Tempovant.ini exists, DatabaseFolder; with the lock on, slot 0
// takes DatabaseFolder instead, unless that folder is empty or relative: such a folder is
// refused with an audit line and slot 0 keeps the folder the keys gave it.
void applyExportFallbacks(app::AppContext& app, SettingsKeyReader& in, SettingsRecord& s);

// LockoutEnabled, CreateZeoLengthExportsEnabled, LockPrimaryExportToTempovant.
void writeExportSwitches(SettingsKeyWriter& out, const SettingsRecord& s);

// For each slot: TransFileFormat, ClockImportExportDir, ClientID, ClientName, ServerID,
// ContactName, ContactEmail, ContactPhone, ADPTestMode, NotesEnabled. The old unnumbered
// keys are never written, so they stop counting once slot 0 has been saved.
void writeExportSlots(SettingsKeyWriter& out, const SettingsRecord& s);

} // namespace kl::settings
