#pragma once

#include <QByteArray>
#include <QString>

namespace kl::platform {

// AES-256 in CBC mode with PKCS#7 padding, through OpenSSL's libcrypto (loaded on first use).
// `key` must be 32 bytes and `iv` 16. False, with the reason in `failure`, on a wrong key or
// IV length, a cipher text that is not whole blocks, padding that does not check out, or a
// libcrypto that cannot be loaded.
bool aes256CbcEncrypt(const QByteArray& plain, const QByteArray& key, const QByteArray& iv,
                      QByteArray& cipher, QString& failure);
bool aes256CbcDecrypt(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv,
                      QByteArray& plain, QString& failure);

} // namespace kl::platform
