#pragma once

#include <QString>

namespace kl::app {
struct AppContext;
}

namespace kl::settings {

// Stored credentials as AesHexValue: the text's Latin-1 bytes encrypted with AES-256-CBC
// (PKCS#7 padding) under the key and IV of the key material (app.keys), written as
// upper-case hex digits. Empty text encrypts to one block of padding.

// The AesHexValue of `plain`; empty text only when the cipher fails, which also writes an
// audit line.
QString strEncryptAES(app::AppContext& app, const QString& plain);

// The plain text of an AesHexValue (hex digits in either case). Empty text decrypts to empty
// text. A text that is not whole blocks of hex digits, or whose padding does not check out,
// decrypts to empty text and writes an audit line naming the fault, never the text itself.
QString strDecryptAES(app::AppContext& app, const QString& hex);

// The plain text of an AesHexValue like strDecryptAES, without the audit line: false, with
// the fault (never the text) in `failure`, when the text does not decrypt.
bool decryptAesHex(app::AppContext& app, const QString& hex, QString& plain, QString& failure);

// Encrypts (`encrypt` true) or decrypts the text of a biometric profile file. A failure is
// reported (logged, no box) under "strProfileEncryption()" and gives empty text.
QString strProfileEncryption(app::AppContext& app, const QString& text, bool encrypt);

} // namespace kl::settings
