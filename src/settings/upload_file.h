#pragma once

#include <QString>
#include <QStringList>

#include "platform/text_lines.h"

namespace kl::base {
class ErrorReporter;
}
namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// Reads an upload file as other programs leave it in the data folder (see
// platform::readPlainLatin1Lines): never through a symbolic link, and only a plain file. One
// of another user is read, and the audit log and a command-line run's run log say whose it is.
platform::TextReadStatus readUploadFileLines(base::ErrorReporter& errors, const QString& path,
                                             QStringList& lines, QString& failure);

// The value FileLoadError holds after a load refused because another program held the file.
constexpr qint32 FileLockedError = 70;

// Loads an upload file (Employee.txt, JobCosting.txt, Department.txt, LevelMessages.txt,
// Functionkeys.txt, Relay.txt) whole into app.FileDetailsTable. `path` is the full path; the
// file name is matched without regard to letter case. Each line of 10 or more characters
// gives one record, in file order: Key = characters 1 to 9, Payload = characters 11 to the
// end; shorter lines are skipped. After the lines comes one empty record, and
// FileDetailsCount is the number of lines kept. FileLoadError is 0 after every load except
// one refused because the file is in use, which leaves FileLockedError.
//
// False when:
// - the file is missing: the table stays as the last load left it, the audit line
//   "ERROR: File not found <path>" is written and, unless the program runs unattended or on
//   its repeat schedule, the box "Loading File ERROR" tells the user;
// - the file is in use: the table is empty, nothing is reported;
// - the file cannot be read, or is a symbolic link or no plain file (never read through): the
//   table is empty and the error is reported under "blnLoadFileDetails(<path>)".
// A file of another user is read, and says whose it is (readUploadFileLines).
bool blnLoadFileDetails(state::AppContext& app, const QString& path);

} // namespace kl::settings
