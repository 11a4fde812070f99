#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// The template archive BioImages in the data folder holds one file per template or profile,
// named after the employee's card number c and the finger index n (0 to 5):
//   c_n_ANSI378.tem   an ANSI378 template (bytes)
//   c_n.tem           a clock's plain template of 348 or 2488 bytes
//   c_n_ANSI378+.tem  an ANSI378+ template as a legacy clock sent it (one text line)
//   c_ANSI378+.tem    an employee's whole profile, encrypted (one text line)
// Which kind a clock speaks is the run state's TemplateType ("ANSI378", "ANSI378+", or any
// other text for plain templates), compared without regard to case. Names are compared
// without regard to case too.

// True, with `templateCount` 1, when the index-0 file of the card for the current
// TemplateType exists (the profile for "ANSI378+"); else false and 0.
bool blnCheckSelectedEmployeeImages(state::AppContext& app, qint32 cardNumber,
                                    qint16& templateCount);

// Lists BioImages afresh and counts each employee's files: Ansi378Count 1 when c_0_ANSI378.
// exists, Ansi378PlusCount 1 when the profile c_ANSI378+. exists, ImageCount every other
// file of the card.
void subCheckEmployeeImages(state::AppContext& app);

// Writes EnrollmentConf.txt into the folder of export slot `slot` (0 to 4): the header
// "Employee ID,Confirmation of Enrolment", then per employee "<card>,Y" when any template
// file of the card exists, else "<card>,N". The file is replaced whole. False when the slot
// is out of range or the file cannot be written, without a report.
bool blnExportEnrollmentConfirmation(state::AppContext& app, qint16 slot);

// Stores a template a clock sent: as text for "ANSI378+", otherwise as the bytes of its
// hexadecimal text (two digits per byte, high digit first, either case; a last unpaired
// digit is dropped). Plain templates are stored only when the text is 696 or 4976 digits
// long. Storing finger 0 removes the card's other files of the same kind (fingers 1 to 5)
// once the new file is in place. Refused, with false and an audit line: a card number that
// is not a safe file name part, a text with a character that is not a hexadecimal digit.
// A byte template longer than 32,767 digits, or a file that cannot be written, is reported
// under "blnWritePacketToBioFile(...)" and gives false.
bool blnWritePacketToBioFile(state::AppContext& app, const QString& cardNumber, qint16 fingerIndex,
                             const QString& templateText);

// Stores an employee's encrypted profile as c_ANSI378+.tem. False, writing nothing, when
// `templateFormat` is not "ANSI378+" or the card number is not a safe file name part; a file
// that cannot be written is reported under "blnWriteUserProfileFile(...)" and gives false.
bool blnWriteUserProfileFile(state::AppContext& app, const QString& cardNumber,
                             const QString& profileText, const QString& templateFormat);

} // namespace kl::settings
