#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kl::employees {

// A plain template a clock stores for a user is 348 bytes (verify, 1:1) or 2488 bytes
// (identify, 1:many). Its user settings lie at fixed offsets; every other byte is
// fingerprint data that is never changed here.
constexpr qsizetype VerifyTemplateLength = 348;
constexpr qsizetype IdentifyTemplateLength = 2488;

// One entry of the user type or security level choice: its text and the byte it stands for.
struct TemplateChoice {
    QString text;
    quint8 value;
};

// The user type choices in list order.
const QList<TemplateChoice>& templateUserTypes();

// The security level choices in list order.
const QList<TemplateChoice>& templateSecurityLevels();

// The position in `choices` of the entry whose value is `value`, or nullopt.
std::optional<qsizetype> choiceIndexOf(const QList<TemplateChoice>& choices, quint8 value);

// "Verify Template (1:1)" or "Identify Template (1:MANY)" for the two plain lengths, an
// empty text for any other length.
QString templateTypeText(qsizetype length);

// The user settings a template holds.
struct TemplateUserSettings {
    quint32 userId = 0;
    quint32 pin = 0; // 0: no PIN
    quint8 userType = 0;
    quint8 securityLevel = 0;
};

// Reads the user settings from a template's bytes; nullopt when the bytes are too short to
// hold the security level byte, the last field read.
std::optional<TemplateUserSettings> readTemplateUserSettings(const QByteArray& bytes);

// What a save changes in a template. A field left empty keeps the byte the file holds, so a
// value the choice lists do not know survives a save that did not touch it.
struct TemplateEdit {
    quint32 pin = 0;
    std::optional<quint8> userType;
    std::optional<quint8> securityLevel;
};

// Writes `edit` into `bytes` when they are a plain template of either length: PIN as
// unsigned 32-bit little-endian at 8, user type at 31, security level at 33. Bytes of any
// other length are left as they are and the result is false.
bool patchTemplate(QByteArray& bytes, const TemplateEdit& edit);

// Checks the PIN box's text. Empty text is no PIN (0). Otherwise the text must be decimal
// digits only, not start with "0", hold at most 6 characters and have a value of at least
// 10; the first rule that fails gives its message. An empty message means `pin` was set.
QString validatePinText(const QString& text, quint32& pin);

// A card id names a user's files only when it is 1 to 10 decimal digits: anything else could
// reach outside the template folder or match another user's files.
bool isCardFilePrefix(const QString& cardId);

// The user's plain template files among `names`: "<card>_<n>.tem" with n from 0 to 5,
// compared without regard to case, so card 12 never matches 112_0.tem and never an ANSI378
// file. Empty for a card that is not a card file prefix.
QStringList plainTemplateNames(const QStringList& names, const QString& cardId);

// The user's plain template 0, "<card>_0.tem", among `names`; empty when there is none.
QString templateZeroName(const QStringList& names, const QString& cardId);

// What the editor shows of a user's template 0.
struct TemplateZeroFile {
    QString fileName;
    qsizetype length = 0;
    QString modified; // last-modified date and time as text
    TemplateUserSettings settings;
};

// Reads the user's template 0 from `folder`. False, with `failure` set, when the card id is
// not a card file prefix, the folder cannot be created, there is no template 0, or it cannot
// be read, is not the user's own plain file with a single name, or is too short.
bool blnReadPacketFromBioFile(const QString& folder, const QString& cardId, TemplateZeroFile& file,
                              QString& failure);

// Writes `edit` into every plain template file of the user in `folder` whose length is 348
// or 2488 bytes; each file is replaced whole through a temporary file, so a failure leaves it
// as it was. Stops at the first failure with false and the file and reason in `failure`; a
// file that is not the user's own plain file with a single name is such a failure.
// `written` counts the files replaced.
bool blnSaveChangesToBioFile(const QString& folder, const QString& cardId, const TemplateEdit& edit,
                             qsizetype& written, QString& failure);

} // namespace kl::employees
