/*
 * Encrypts and decrypts with AES-256-CBC through libcrypto functions looked up at run time. Both
 * public calls share run(), which checks key, IV and block lengths before loading anything, then
 * loads the library once per process through loadCrypto() and drives one cipher context through
 * init, update and final. The load state lives in crypto and loadFailure, which only load()
 * writes.
 */
#include "platform/crypt.h"

#include <memory>
#include <mutex>

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include "platform/late_library.h"

namespace kl::platform {

namespace {

// AES-256 needs a 32-byte key; the CBC IV and every cipher block are 16 bytes.
constexpr int KeyBytes = 32;
constexpr int BlockBytes = 16;

// OpenSSL's cipher entry points. libcrypto is loaded the first time a credential is encrypted
// or decrypted, not when the program starts: linking it took a tenth of the start of a
// command-line run that never touches a stored password.
struct CryptoLibrary {
    decltype(&EVP_CIPHER_CTX_new) contextNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) contextFree = nullptr;
    decltype(&EVP_aes_256_cbc) aes256Cbc = nullptr;
    decltype(&EVP_CipherInit_ex) cipherInit = nullptr;
    decltype(&EVP_CipherUpdate) cipherUpdate = nullptr;
    decltype(&EVP_CipherFinal_ex) cipherFinal = nullptr;
};

// Stays all null unless every symbol resolved, since load() fills a local copy and assigns it only
// at the end.
CryptoLibrary crypto;
QString loadFailure;

void load() {
    LateLibrary library;
    CryptoLibrary found;
    // The run-time name of the library the headers describe.
    if (library.open("libcrypto.so." + QByteArray::number(OPENSSL_SHLIB_VERSION),
                     QStringLiteral("libcrypto"), loadFailure) &&
        library.resolve("EVP_CIPHER_CTX_new", found.contextNew, loadFailure) &&
        library.resolve("EVP_CIPHER_CTX_free", found.contextFree, loadFailure) &&
        library.resolve("EVP_aes_256_cbc", found.aes256Cbc, loadFailure) &&
        library.resolve("EVP_CipherInit_ex", found.cipherInit, loadFailure) &&
        library.resolve("EVP_CipherUpdate", found.cipherUpdate, loadFailure) &&
        library.resolve("EVP_CipherFinal_ex", found.cipherFinal, loadFailure))
        crypto = found;
}

// call_once keeps concurrent first callers from loading twice, and every call reports the same
// loadFailure; cipherFinal is resolved last, so its being set means all six are.
bool loadCrypto(QString& failure) {
    static std::once_flag once;
    std::call_once(once, load);
    failure = loadFailure;
    return crypto.cipherFinal != nullptr;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool run(bool encrypt, const QByteArray& input, const QByteArray& key, const QByteArray& iv,
         QByteArray& output, QString& failure) {
    // Cleared first so that any failure leaves an empty output.
    output.clear();
    if (key.size() != KeyBytes || iv.size() != BlockBytes) {
        failure = QStringLiteral("the AES key must be 32 bytes and the IV 16 bytes");
        return false;
    }
    // Padded cipher text is never empty: even empty plain text encrypts to one full block.
    if (!encrypt && (input.isEmpty() || input.size() % BlockBytes != 0)) {
        failure = QStringLiteral("the encrypted text is not a whole number of blocks");
        return false;
    }
    if (!loadCrypto(failure))
        return false;
    // The unique_ptr frees the context through libcrypto's own free on every return path.
    CipherContext context(crypto.contextNew(), crypto.contextFree);
    if (!context || crypto.cipherInit(context.get(), crypto.aes256Cbc(), nullptr,
                                      reinterpret_cast<const unsigned char*>(key.constData()),
                                      reinterpret_cast<const unsigned char*>(iv.constData()),
                                      encrypt ? 1 : 0) != 1) {
        failure = QStringLiteral("the AES cipher could not be set up");
        return false;
    }
    // Padding adds at most one block, so input plus 16 bytes is room enough: 20 bytes of plain
    // text give 16 from the update and 16 from the final, 32 in all.
    QByteArray buffer(input.size() + BlockBytes, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(buffer.data());
    int written = 0;
    int finalWritten = 0;
    if (crypto.cipherUpdate(context.get(), out, &written,
                            reinterpret_cast<const unsigned char*>(input.constData()),
                            static_cast<int>(input.size())) != 1 ||
        crypto.cipherFinal(context.get(), out + written, &finalWritten) != 1) {
        failure = encrypt ? QStringLiteral("AES encryption failed")
                          : QStringLiteral("the encrypted text does not decrypt (bad padding)");
        return false;
    }
    // The final block is written after what the update wrote; the buffer is cut to their sum
    // before it becomes the output.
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
