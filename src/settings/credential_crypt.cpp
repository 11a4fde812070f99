/*
 * Wraps the platform's AES-256-CBC into text-to-hex and hex-to-text helpers for stored credentials
 * and biometric profiles. Two private steps do the work, decoding the key and IV from the key
 * material's hex on every call. The public functions differ only in how they report a failure: an
 * audit line through the log writer, a failure text handed back, or an error report. Each gives
 * empty text when the cipher fails.
 */
#include "settings/credential_crypt.h"

#include <algorithm>

#include "base/error_reporter.h"
#include "base/log_writer.h"
#include "base/value_helpers.h"
#include "platform/crypt.h"

namespace kl::settings {

namespace {

bool encryptText(const model::KeyMaterial& keys, const QString& plain, QString& hex,
                 QString& failure) {
    QByteArray cipher;
    if (!platform::aes256CbcEncrypt(plain.toLatin1(),
                                    QByteArray::fromHex(keys.AesKeyHex.toLatin1()),
                                    QByteArray::fromHex(keys.AesIvHex.toLatin1()), cipher, failure))
        return false;
    // Upper-case hex, two digits per cipher byte.
    hex = QString::fromLatin1(cipher.toHex().toUpper());
    return true;
}

bool decryptText(const model::KeyMaterial& keys, const QString& hex, QString& plain,
                 QString& failure) {
    // Cleared first, so every failure path leaves empty text behind.
    plain.clear();
    if (hex.isEmpty())
        return true;
    // An odd length or a non-hex character is refused before the cipher runs; for example, "ABC"
    // fails on its length.
    if (hex.size() % 2 != 0 || !base::isHexDigits(hex)) {
        failure = QStringLiteral("the stored value is not hex text");
        return false;
    }
    QByteArray bytes;
    if (!platform::aes256CbcDecrypt(QByteArray::fromHex(hex.toLatin1()),
                                    QByteArray::fromHex(keys.AesKeyHex.toLatin1()),
                                    QByteArray::fromHex(keys.AesIvHex.toLatin1()), bytes, failure))
        return false;
    plain = QString::fromLatin1(bytes);
    return true;
}

// The line holds only the procedure name and the fault, never the text that failed.
void auditFailure(base::LogWriter& log, const QString& procedure, const QString& failure) {
    log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                    procedure + QStringLiteral(": ") + failure);
}

} // namespace

QString strEncryptAES(const model::KeyMaterial& keys, base::LogWriter& log, const QString& plain) {
    QString hex;
    QString failure;
    if (!encryptText(keys, plain, hex, failure))
        auditFailure(log, QStringLiteral("strEncryptAES"), failure);
    return hex;
}

QString strDecryptAES(const model::KeyMaterial& keys, base::LogWriter& log, const QString& hex) {
    QString plain;
    QString failure;
    if (!decryptText(keys, hex, plain, failure))
        auditFailure(log, QStringLiteral("strDecryptAES"), failure);
    return plain;
}

bool hasAesHexForm(const QString& text) {
    // 32 hex digits make one 16-byte cipher block, so 64 digits pass and 48 do not.
    constexpr qsizetype BlockDigits = 32;
    if (text.isEmpty() || text.size() % BlockDigits != 0)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

bool decryptAesHex(const model::KeyMaterial& keys, const QString& hex, QString& plain,
                   QString& failure) {
    return decryptText(keys, hex, plain, failure);
}

QString strProfileEncryption(const model::KeyMaterial& keys, base::ErrorReporter& reporter,
                             const QString& text, bool encrypt) {
    QString result;
    QString failure;
    const bool done = encrypt ? encryptText(keys, text, result, failure)
                              : decryptText(keys, text, result, failure);
    if (done)
        return result;
    reporter.subReportError(false, QStringLiteral("basThisApp"),
                            QStringLiteral("strProfileEncryption()"), QString(),
                            base::ComponentErrorBase, failure);
    return QString();
}

} // namespace kl::settings
