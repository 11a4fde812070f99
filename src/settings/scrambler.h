#pragma once

#include <optional>

#include <QString>

namespace kl::base {
class ErrorReporter;
}

namespace kl::settings {

// The settings scrambler: each character (by its Latin-1 code) is XORed with the next key
// character, cycling through the key, and stored as a pair of printable characters: a
// marker whose range names the class of the result (0-32, 33-127, 128-191, 192-255), drawn
// at random inside that range, and a data character. A text of n characters becomes 2n
// characters with codes 33 to 127; scrambling the same text twice gives two different texts
// that both unscramble to it. Its output is a ScrambledSettingValue.

// Scrambles `plain` with `key`; empty text after a failure (an empty key), shown in the
// box "ERROR - strEncryptXOR".
QString strEncryptXOR(base::ErrorReporter& reporter, const QString& key, const QString& plain);

// Unscrambles `scrambled` with `key`; an odd last character is ignored. A pair that decodes
// to no character code (say a marker "!" followed by a blank) gives empty text after the box
// "ERROR - strDecryptXOR".
QString strDecryptXOR(base::ErrorReporter& reporter, const QString& key, const QString& scrambled);

// As strDecryptXOR without the box: nothing for a pair that decodes to no character code.
std::optional<QString> unscramble(const QString& key, const QString& scrambled);

} // namespace kl::settings
