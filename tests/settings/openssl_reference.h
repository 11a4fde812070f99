/*
 * Encrypts text with the openssl command-line tool as an independent check on stored credentials;
 * tests compare the upper-case hex it returns with what the program stores.
 */
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include "support/generous_wait.h"

namespace kl::test {

// 64 hex digits, the 32-byte key that AES-256 takes.
inline const QString DefaultAesKey =
    QStringLiteral("9F3C7A5E2D8B6F4A3E9C5B7D2A8F6E4C9B3D7F5A2E8C6B4D3F9A7C5E2B8D6F4A");
// 32 hex digits, the 16-byte IV of the CBC mode.
inline const QString DefaultAesIv = QStringLiteral("7C4E9A2B5D8F3E6A1C7B9D4E2F8A6C3B");

// The independent reference for stored credentials: the openssl command encrypting `plain`
// with AES-256-CBC, as upper-case hex.
inline QString opensslEncrypt(const QByteArray& plain, const QString& key = DefaultAesKey,
                              const QString& iv = DefaultAesIv) {
    QProcess openssl;
    openssl.start("openssl", {"enc", "-aes-256-cbc", "-K", key, "-iv", iv});
    if (!openssl.waitForStarted(kl::test::GenerousWaitMs))
        return QStringLiteral("openssl did not start");
    openssl.write(plain);
    openssl.closeWriteChannel();
    openssl.waitForFinished(kl::test::GenerousWaitMs);
    // openssl enc pads by default, so the output is a whole number of 16-byte blocks: a 5-byte
    // plain text gives 32 hex digits.
    return QString::fromLatin1(openssl.readAllStandardOutput().toHex().toUpper());
}

} // namespace kl::test
