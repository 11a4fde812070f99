#include "platform/crypt.h"

#include <memory>

#include <openssl/evp.h>

namespace kl::platform {

namespace {

constexpr int KeyBytes = 32;
constexpr int BlockBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool run(bool encrypt, const QByteArray& input, const QByteArray& key, const QByteArray& iv,
         QByteArray& output, QString& failure) {
    output.clear();
    if (key.size() != KeyBytes || iv.size() != BlockBytes) {
        failure = QStringLiteral("the AES key must be 32 bytes and the IV 16 bytes");
        return false;
    }
    if (!encrypt && (input.isEmpty() || input.size() % BlockBytes != 0)) {
        failure = QStringLiteral("the encrypted text is not a whole number of blocks");
        return false;
    }
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr,
                                      reinterpret_cast<const unsigned char*>(key.constData()),
                                      reinterpret_cast<const unsigned char*>(iv.constData()),
                                      encrypt ? 1 : 0) != 1) {
        failure = QStringLiteral("the AES cipher could not be set up");
        return false;
    }
    QByteArray buffer(input.size() + BlockBytes, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(buffer.data());
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), out, &written,
                         reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        failure = encrypt ? QStringLiteral("AES encryption failed")
                          : QStringLiteral("the encrypted text does not decrypt (bad padding)");
        return false;
    }
    buffer.truncate(written + finalWritten);
    output = buffer;
    return true;
}

} // namespace

bool aes256CbcEncrypt(const QByteArray& plain, const QByteArray& key, const QByteArray& iv,
                      QByteArray& cipher, QString& failure) {
    return run(true, plain, key, iv, cipher, failure);
}

bool aes256CbcDecrypt(const QByteArray& cipher, const QByteArray& key, const QByteArray& iv,
                      QByteArray& plain, QString& failure) {
    return run(false, cipher, key, iv, plain, failure);
}

} // namespace kl::platform
