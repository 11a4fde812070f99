#pragma once

#include <QString>

#include "model/key_material.h"

namespace kl::base {
class ErrorReporter;
class LogWriter;
} // namespace kl::base

namespace kl::settings {

// Stored credentials as AesHexValue: the text's Latin-1 bytes encrypted with AES-256-CBC
// (PKCS#7 padding) under the key and IV of the key material `keys`, written as
// upper-case hex digits. Empty text encrypts to one block of padding.

// The AesHexValue of `plain`; empty text only when the cipher fails, which also writes an
// audit line.
QString strEncryptAES(const model::KeyMaterial& keys, base::LogWriter& log, const QString& plain);

// The plain text of an AesHexValue (hex digits in either case). Empty text decrypts to empty
// text. A text that is not whole blocks of hex digits, or whose padding does not check out,
// decrypts to empty text and writes an audit line naming the fault, never the text itself.
QString strDecryptAES(const model::KeyMaterial& keys, base::LogWriter& log, const QString& hex);

// Whether `text` has the form of an AesHexValue: whole blocks of hex digits. A text without it
// is sure not to decrypt, which tells without the cipher.
bool hasAesHexForm(const QString& text);

// The plain text of an AesHexValue like strDecryptAES, without the audit line: false, with
// the fault (never the text) in `failure`, when the text does not decrypt.
bool decryptAesHex(const model::KeyMaterial& keys, const QString& hex, QString& plain,
                   QString& failure);

// Encrypts (`encrypt` true) or decrypts the text of a biometric profile file. A failure is
// reported (logged, no box) under "strProfileEncryption()" and gives empty text.
QString strProfileEncryption(const model::KeyMaterial& keys, base::ErrorReporter& reporter,
                             const QString& text, bool encrypt);

} // namespace kl::settings
