/*
 * Reads and edits the user settings stored at fixed byte offsets inside a user's plain fingerprint
 * template files, and supplies the choice lists, PIN check and file-name rules the template editor
 * relies on. Reading looks only at template 0: its name is found among the folder's files, the
 * whole file is read and its settings decoded. Saving patches every plain template file of the
 * card in turn, so PIN, user type and security level end up the same in each. Both paths first
 * check that the card id is a usable file-name prefix and create the folder when it is missing.
 */
#include "employees/template_file_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include "base/file_helpers.h"
#include "base/value_helpers.h"
#include "platform/atomic_file.h"
#include "platform/own_file.h"
#include "settings/data_paths.h"

namespace kl::employees {

namespace {

// Byte positions inside a template; the PIN is a 32-bit little-endian value and so fills bytes 8
// to 11, while user type and security level are single bytes.
constexpr qsizetype UserIdOffset = 0;
constexpr qsizetype PinOffset = 8;
constexpr qsizetype UserTypeOffset = 31;
constexpr qsizetype SecurityLevelOffset = 33;
constexpr qsizetype MaxCardDigits = 10;
constexpr qsizetype MaxPinDigits = 6;
// Smallest PIN value accepted; with leading zeros refused, this means at least two digits.
constexpr quint32 MinPin = 10;

bool isPlainLength(qsizetype length) {
    return length == VerifyTemplateLength || length == IdentifyTemplateLength;
}

QStringList folderFiles(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The card id is checked before the folder is created or listed, so no path is ever built from a
// card id that is not all digits.
bool openTemplateFolder(const QString& folder, const QString& cardId, QString& failure) {
    if (!isCardFilePrefix(cardId)) {
        failure = QStringLiteral("Card number is not usable as a file name: ") + cardId;
        return false;
    }
    return base::subCreateFolder(folder, failure);
}

} // namespace

const QList<TemplateChoice>& templateUserTypes() {
    // Built once on first call and shared by reference; the list order is display order, not value
    // order, so callers map between the two with choiceIndexOf.
    static const QList<TemplateChoice> choices = {
        {QStringLiteral("Administrator (Enroller)"), 2},
        {QStringLiteral("Standard User (Authenticated)"), 0},
        {QStringLiteral("Special User (Unauthenticated)"), 3},
    };
    return choices;
}

const QList<TemplateChoice>& templateSecurityLevels() {
    static const QList<TemplateChoice> choices = {
        {QStringLiteral("Very High Security"), 1},        {QStringLiteral("High Security"), 2},
        {QStringLiteral("Medium Security (Default)"), 3}, {QStringLiteral("Low Security"), 4},
        {QStringLiteral("Very Low Security"), 5},         {QStringLiteral("No Security"), 0},
    };
    return choices;
}

std::optional<qsizetype> choiceIndexOf(const QList<TemplateChoice>& choices, quint8 value) {
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].value == value)
            return i;
    return std::nullopt;
}

QString templateTypeText(qsizetype length) {
    if (length == VerifyTemplateLength)
        return QStringLiteral("Verify Template (1:1)");
    if (length == IdentifyTemplateLength)
        return QStringLiteral("Identify Template (1:MANY)");
    return {};
}

std::optional<TemplateUserSettings> readTemplateUserSettings(const QByteArray& bytes) {
    // The security level byte at offset 33 is the last one read, so at least 34 bytes are needed;
    // the user id and PIN reads lie inside that range.
    if (bytes.size() <= SecurityLevelOffset)
        return std::nullopt;
    TemplateUserSettings settings;
    settings.userId = qFromLittleEndian<quint32>(bytes.constData() + UserIdOffset);
    settings.pin = qFromLittleEndian<quint32>(bytes.constData() + PinOffset);
    settings.userType = static_cast<quint8>(bytes[UserTypeOffset]);
    settings.securityLevel = static_cast<quint8>(bytes[SecurityLevelOffset]);
    return settings;
}

bool patchTemplate(QByteArray& bytes, const TemplateEdit& edit) {
    if (!isPlainLength(bytes.size()))
        return false;
    // The PIN is always written, so a save with an empty PIN box stores 0 for no PIN; the two
    // choice bytes change only when the edit sets them.
    qToLittleEndian<quint32>(edit.pin, bytes.data() + PinOffset);
    if (edit.userType)
        bytes[UserTypeOffset] = static_cast<char>(*edit.userType);
    if (edit.securityLevel)
        bytes[SecurityLevelOffset] = static_cast<char>(*edit.securityLevel);
    return true;
}

QString validatePinText(const QString& text, quint32& pin) {
    if (text.isEmpty()) {
        pin = 0;
        return {};
    }
    // Digits only: a sign, decimal point or exponent would write a PIN the user never typed.
    if (!base::isAsciiDigits(text))
        return QStringLiteral("PIN Number must be numeric");
    if (text.startsWith(QLatin1Char('0')))
        return QStringLiteral("PIN Number must not start with a zero");
    if (text.size() > MaxPinDigits)
        return QStringLiteral("PIN Number must be lest than 6 characters");
    // At most six digits keep the value below a million, well inside 32 bits; "9" fails the
    // minimum, while "1234" becomes 1234.
    const quint32 value = text.toUInt();
    if (value < MinPin)
        return QStringLiteral("Minium number of PIN characters has not been met.");
    pin = value;
    return {};
}

bool isCardFilePrefix(const QString& cardId) {
    return base::isAsciiDigits(cardId) && cardId.size() <= MaxCardDigits;
}

QStringList plainTemplateNames(const QStringList& names, const QString& cardId) {
    if (!isCardFilePrefix(cardId))
        return {};
    // For card 12 the pattern is ^12_[0-5]\.tem$, so "12_3.TEM" matches while "112_0.tem",
    // "12_6.tem" and "12_0.tem.bak" do not.
    const QRegularExpression plain(
        QStringLiteral("^%1_[0-5]\\.tem$").arg(QRegularExpression::escape(cardId)),
        QRegularExpression::CaseInsensitiveOption);
    return names.filter(plain);
}

QString templateZeroName(const QStringList& names, const QString& cardId) {
    if (!isCardFilePrefix(cardId))
        return {};
    // The first case-insensitive match in name order wins, and the name is returned as the folder
    // spells it.
    const QString wanted = cardId + QStringLiteral("_0.tem");
    for (const QString& name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

bool blnReadPacketFromBioFile(const QString& folder, const QString& cardId, TemplateZeroFile& file,
                              QString& failure) {
    if (!openTemplateFolder(folder, cardId, failure))
        return false;
    const QString name = templateZeroName(folderFiles(folder), cardId);
    if (name.isEmpty()) {
        failure = QStringLiteral("No template 0 for card ") + cardId;
        return false;
    }
    const QString path = folder + QLatin1Char('/') + name;
    QByteArray bytes;
    // Read as the program's own file; the stored length is what templateTypeText can turn into a
    // template type for the editor.
    if (!platform::readWholeFile(path, platform::FileTrust::OwnFile, bytes, failure))
        return false;
    const std::optional<TemplateUserSettings> settings = readTemplateUserSettings(bytes);
    if (!settings) {
        failure = name + QStringLiteral(": too short for a template");
        return false;
    }
    file.fileName = name;
    file.length = bytes.size();
    file.modified = base::strGeneralDateTime(QFileInfo(path).lastModified());
    file.settings = *settings;
    return true;
}

bool blnSaveChangesToBioFile(const QString& folder, const QString& cardId, const TemplateEdit& edit,
                             qsizetype& written, QString& failure) {
    // Reset first so the caller sees how many files were replaced even when the loop stops early;
    // files replaced before a failure stay replaced.
    written = 0;
    if (!openTemplateFolder(folder, cardId, failure))
        return false;
    for (const QString& name : plainTemplateNames(folderFiles(folder), cardId)) {
        const QString path = folder + QLatin1Char('/') + name;
        // Rewritten, someone else's template would become the user's own and be sent as such.
        QByteArray bytes;
        if (!platform::readWholeFile(path, platform::FileTrust::OwnFile, bytes, failure))
            return false;
        // A file of any other length is left untouched and not counted, and the loop moves on to
        // the next file.
        if (!patchTemplate(bytes, edit))
            continue;
        QString reason;
        // Biometric data is readable by its owner alone.
        if (!platform::replacePrivateFileAtomically(path, bytes, reason)) {
            failure = name + QStringLiteral(": ") + reason;
            return false;
        }
        ++written;
    }
    return true;
}

} // namespace kl::employees
