/*
 * Stores and checks the fingerprint template files of employees in the BioImages folder. A
 * template type text picks one of three file kinds, and that kind decides each file's name suffix
 * and whether its text is written as hex bytes or as a text line. Writers build the file name,
 * check it with blnSafeFilePath, and then replace the file atomically, finding any existing case
 * variant of the name first. The checking functions refresh app.BioFileNames and look names up
 * through a BioFileIndex per card. They then set counts on the employee records or write one
 * confirmation line per employee.
 */
#include "settings/template_files.h"

#include <QFile>

#include "base/error_numbers.h"
#include "base/file_helpers.h"
#include "base/value_helpers.h"
#include "platform/atomic_file.h"
#include "platform/file_name_case.h"
#include "platform/text_lines.h"
#include "settings/bio_file_names.h"
#include "settings/data_paths.h"
#include "settings/ini_access.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// Module name given in error reports from this file.
const QString Module = QStringLiteral("basThisApp");
const QString Ansi378 = QStringLiteral("ANSI378");
const QString Ansi378Plus = QStringLiteral("ANSI378+");

constexpr qsizetype VerifyTemplateDigits = 696;    // a 348-byte plain template
constexpr qsizetype IdentifyTemplateDigits = 4976; // a 2488-byte plain template
// The longest hex text accepted for a byte template; the refusal message names the same limit.
constexpr qsizetype MaxByteTemplateDigits = 32'767;
// Fingers are numbered 0 to 5.
constexpr qint16 LastFingerIndex = 5;

enum class TemplateKind { Ansi378, Ansi378Plus, Plain };

// Any other text, the empty one included, gives Plain.
TemplateKind kindOf(const QString& templateType) {
    if (templateType.compare(Ansi378, Qt::CaseInsensitive) == 0)
        return TemplateKind::Ansi378;
    if (templateType.compare(Ansi378Plus, Qt::CaseInsensitive) == 0)
        return TemplateKind::Ansi378Plus;
    return TemplateKind::Plain;
}

// Card "1234", finger 2: the Ansi378 kind gives "1234_2_ANSI378.tem", and Plain gives
// "1234_2.tem".
QString templateFileName(const QString& card, qint16 finger, TemplateKind kind) {
    const QString stem = card + QLatin1Char('_') + QString::number(finger);
    switch (kind) {
    case TemplateKind::Ansi378:
        return stem + QStringLiteral("_ANSI378.tem");
    case TemplateKind::Ansi378Plus:
        return stem + QStringLiteral("_ANSI378+.tem");
    case TemplateKind::Plain:
        break;
    }
    return stem + QStringLiteral(".tem");
}

// A profile file has no finger number: there is one per card.
QString profileFileName(const QString& card) {
    return card + QStringLiteral("_ANSI378+.tem");
}

bool mayStore(TemplateKind kind, const QString& text) {
    // Only Plain texts are length-checked; they must hold exactly 696 or 4976 digits. ANSI texts
    // of any length pass.
    return kind != TemplateKind::Plain || text.size() == VerifyTemplateDigits ||
           text.size() == IdentifyTemplateDigits;
}

// Writes the file that `fileName` names in BioImages (under its on-disk spelling when one
// exists), creating the folder when missing. Biometric data is readable by its owner alone.
bool writeArchiveFile(const state::AppContext& app, const QString& fileName,
                      const QByteArray& bytes, QString& failure) {
    const QString folder = bioImagesFolder(app.settings);
    if (!base::subCreateFolder(folder, failure))
        return false;
    // Reusing an existing file's spelling, whatever its letter case, replaces that file instead of
    // adding a second one beside it.
    const QString path = platform::findFileIgnoringCase(folder + QLatin1Char('/') + fileName);
    return platform::replacePrivateFileAtomically(path, bytes, failure);
}

void removeArchiveFile(const state::AppContext& app, const QString& fileName) {
    const QString path =
        platform::findFileIgnoringCase(bioImagesFolder(app.settings) + QLatin1Char('/') + fileName);
    // The result is ignored, so a finger that has no file is simply skipped.
    QFile::remove(path);
}

} // namespace

bool blnCheckSelectedEmployeeImages(state::AppContext& app, qint32 cardNumber,
                                    qint16& templateCount) {
    // Reset first, so a false return always leaves the count at 0.
    templateCount = 0;
    const QString card = QString::number(cardNumber);
    const TemplateKind kind = kindOf(app.run.TemplateType);
    const QString name =
        kind == TemplateKind::Ansi378Plus ? profileFileName(card) : templateFileName(card, 0, kind);
    const QString path =
        platform::findFileIgnoringCase(bioImagesFolder(app.settings) + QLatin1Char('/') + name);
    if (!QFile::exists(path))
        return false;
    // Finding that one file gives a count of 1; the other fingers are not counted.
    templateCount = 1;
    return true;
}

void subCheckEmployeeImages(state::AppContext& app) {
    // Refreshes app.BioFileNames, so the index reflects the folder now.
    blnGetAllBioFileNames(app);
    const BioFileIndex templates(app.BioFileNames);
    for (model::EmployeeRecord& employee : app.EmployeeTable) {
        // Counts are reset for every employee, so a card with no files ends at zero.
        employee.ImageCount = 0;
        employee.Ansi378Count = 0;
        employee.Ansi378PlusCount = 0;
        const QString ansi378 = employee.CardId + QStringLiteral("_0_ANSI378.");
        const QString profile = employee.CardId + QStringLiteral("_ANSI378+.");
        for (const QString& name : templates.namesOf(employee.CardId)) {
            // The trailing "." means the kind text must be followed directly by the extension, so
            // "_0_ANSI378." does not match a name with "ANSI378+". The two ANSI counts act as
            // flags set to 1; every other name adds one image.
            if (name.contains(ansi378, Qt::CaseInsensitive))
                employee.Ansi378Count = 1;
            else if (name.contains(profile, Qt::CaseInsensitive))
                employee.Ansi378PlusCount = 1;
            else
                ++employee.ImageCount;
        }
    }
}

bool blnExportEnrollmentConfirmation(state::AppContext& app, qint16 slot) {
    // A slot outside 0 to ExportSlotCount-1 returns false before anything is read or written.
    if (slot < 0 || slot >= model::ExportSlotCount)
        return false;
    QString failure;
    base::subCreateFolder(bioImagesFolder(app.settings), failure);
    blnGetAllBioFileNames(app);
    const BioFileIndex templates(app.BioFileNames);
    QStringList lines{QStringLiteral("Employee ID,Confirmation of Enrolment")};
    for (const model::EmployeeRecord& employee : app.EmployeeTable) {
        // Any file listed for the card counts as enrolment, whatever its kind.
        const bool enrolled = !templates.namesOf(employee.CardId).isEmpty();
        lines.append(employee.CardId + (enrolled ? QStringLiteral(",Y") : QStringLiteral(",N")));
    }
    const QString path = platform::findFileIgnoringCase(app.settings.ClockImportExportDir[slot] +
                                                        QStringLiteral("/EnrollmentConf.txt"));
    // A header line, then one "ID,Y" or "ID,N" line per employee, written as Latin-1 with CRLF
    // endings.
    return platform::replaceFileAtomically(path, platform::latin1CrlfLines(lines), DataFileMode,
                                           failure);
}

bool blnWritePacketToBioFile(state::AppContext& app, const QString& cardNumber, qint16 fingerIndex,
                             const QString& templateText) {
    const QString procedure = QStringLiteral("blnWritePacketToBioFile(%1, %2)")
                                  .arg(cardNumber, QString::number(fingerIndex));
    const TemplateKind kind = kindOf(app.run.TemplateType);
    // A Plain text of the wrong length is refused with no report.
    if (!mayStore(kind, templateText))
        return false;
    const QString fileName = templateFileName(cardNumber, fingerIndex, kind);
    QString path;
    // The name built from the card number must pass blnSafeFilePath for BioImages before anything
    // is written.
    if (!blnSafeFilePath(app, bioImagesFolder(app.settings), {cardNumber}, fileName, path))
        return false;

    QByteArray bytes;
    if (kind == TemplateKind::Ansi378Plus) {
        // ANSI378+ text is stored as a single text line, not decoded from hex.
        bytes = platform::latin1CrlfLines({templateText});
    } else {
        // The length limit is tested before the digits, so a text that is both too long and not
        // hex is reported as too long.
        if (templateText.size() > MaxByteTemplateDigits) {
            app.reporter.subReportError(
                false, Module, procedure, QString(), base::ErrorNumber::Overflow,
                QStringLiteral("The template text is longer than 32,767 characters"));
            return false;
        }
        if (!base::isHexDigits(templateText)) {
            app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                QStringLiteral("Refused template of card %1 finger %2: it holds "
                                               "a character that is not a hexadecimal digit")
                                    .arg(cardNumber, QString::number(fingerIndex)));
            return false;
        }
        // An odd digit count drops the last digit: 7 digits give 6, which decode to 3 bytes.
        const qsizetype pairedDigits = templateText.size() - templateText.size() % 2;
        bytes = QByteArray::fromHex(templateText.left(pairedDigits).toLatin1());
    }

    QString failure;
    if (!writeArchiveFile(app, fileName, bytes, failure)) {
        app.reporter.subReportError(false, Module, procedure, QString(),
                                    base::ErrorNumber::PathFileAccess, failure);
        return false;
    }
    // Finger 0 starts a new set of this kind: the old fingers go once the new one is safe.
    if (fingerIndex == 0) {
        // Deleting fingers 1 to 5 only after finger 0 is written means a failed write leaves the
        // old set whole.
        for (qint16 finger = 1; finger <= LastFingerIndex; ++finger)
            removeArchiveFile(app, templateFileName(cardNumber, finger, kind));
    }
    return true;
}

bool blnWriteUserProfileFile(state::AppContext& app, const QString& cardNumber,
                             const QString& profileText, const QString& templateFormat) {
    // Any format other than ANSI378+ returns false with no report.
    if (templateFormat.compare(Ansi378Plus, Qt::CaseInsensitive) != 0)
        return false;
    const QString fileName = profileFileName(cardNumber);
    QString path;
    if (!blnSafeFilePath(app, bioImagesFolder(app.settings), {cardNumber}, fileName, path))
        return false;
    QString failure;
    // The profile is kept as one Latin-1 line with a CRLF ending.
    if (!writeArchiveFile(app, fileName, platform::latin1CrlfLines({profileText}), failure)) {
        app.reporter.subReportError(false, Module,
                                    QStringLiteral("blnWriteUserProfileFile(%1)").arg(cardNumber),
                                    QString(), base::ErrorNumber::PathFileAccess, failure);
        return false;
    }
    return true;
}

} // namespace kl::settings
