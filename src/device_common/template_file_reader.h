#pragma once

#include <QString>

namespace kl::base {
class ErrorReporter;
}
namespace kl::model {
struct EmployeeRecord;
struct KeyMaterial;
struct SettingsRecord;
} // namespace kl::model

namespace kl::device_common {

// Which template file of a user is wanted.
struct WantedTemplate {
    // The user's number: decimal, no leading zeros.
    QString userNumber;
    // The template's type ("ANSI378", "ANSI378+" or another) and its index.
    QString type;
    qint16 index = 0;
};

// Reads the template file of the `wanted` user, type and index from the data folder's
// BioImages into `text`:
//   "ANSI378"   <user>_<index>_ANSI378.tem, its bytes as upper-case hex digit pairs;
//   "ANSI378+"  <user>_ANSI378+.tem, the user's encrypted profile: its last line decrypted,
//               and when that is a JSON object, `employee` filled from it (the profile
//               opened with `keys`);
//   any other   <user>_<index>.tem, its bytes as hex digit pairs.
// The first file, in name order, whose name begins with the expected name (without regard to
// case) is read. True when the text read is not empty; false, `text` unchanged, when
// there is no such file or it is empty. A file that cannot be read, one that is not the user's
// own plain file with a single name (a link, another user's file), or a profile with more
// than six templates, is reported to `errors` under "blnReadPacketFromBioFile()" and gives false.
bool blnReadPacketFromBioFile(const model::SettingsRecord& settings, const model::KeyMaterial& keys,
                              base::ErrorReporter& errors, const WantedTemplate& wanted,
                              model::EmployeeRecord& employee, QString& text);

// The template a file holds: its type and its index among the user's templates.
struct TemplateFileChoice {
    QString type;
    qint16 index = 0;
};

// The same, for the template `choice` names, read into `templateText`.
bool blnReadPacketFromBioFile(const model::SettingsRecord& settings, const model::KeyMaterial& keys,
                              base::ErrorReporter& errors, const TemplateFileChoice& choice,
                              QString& templateText, model::EmployeeRecord& employee,
                              const QString& userNumber);

} // namespace kl::device_common
