#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// The folder of the per-clock settings files: "Time Clock Settings" in the program folder.
QString clockSettingsFolder();

// Keeps a clock's settings as the clock reported them, in the folder above, replacing any
// earlier file of that clock:
// - `name` empty, a legacy clock's reply: the file Clock<site>-<clock>.ini, the two parts
//   being characters 9 to 12 and 13 to 16 of the reply ("AAAA-AAAA" when the site part is
//   "****"); each "~"-separated piece of the data field (characters 20 to the length less 5)
//   becomes one CR LF line.
// - `name` given, an R7-series clock's serial number: the file <name>.ini holding the JSON
//   answer laid out for reading ("{" and "," followed by a line break and four blanks, "}"
//   preceded by a line break) and a CR LF.
// True when the file was written, and for a blank reply, which writes nothing. A site,
// clock or serial that is not a safe file name part is refused with an audit line and gives
// false; a reply too short for its data field, or a file that cannot be written, is
// reported under "blnWriteClockFile(...)" and gives false.
bool blnWriteClockFile(state::AppContext& app, const QString& name, const QString& reply);

// Puts the firmware image at `chosenPath` in place as application.bin in the program folder.
// The chosen file is checked first (an ordinary, readable file) and copied through a
// temporary file, so a bad choice or a failed copy leaves the old image as it was. True when
// application.bin now holds the chosen file, also when the chosen file is application.bin
// itself. Reports nothing: callers show their own message on false.
bool blnCopyToApplicationBin(const QString& chosenPath);

} // namespace kl::settings
