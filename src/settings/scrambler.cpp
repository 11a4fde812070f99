/*
 * Reversible text scrambling. Each character is XORed with the key character at the same position,
 * the key repeating, and the result is written as two characters. The first is a random marker
 * that names the result's class; the second is a data character shifted into that class's range.
 * unscramble reverses this pair by pair. The public wrappers show an error box and return empty
 * text on an empty key or a bad pair.
 */
#include "settings/scrambler.h"

#include <QRandomGenerator>

#include "base/error_numbers.h"
#include "base/error_reporter.h"

namespace kl::settings {

namespace {

// The error the old scrambler raised for a character code out of range, or an empty key.
const QString InvalidArgument = QStringLiteral("Invalid procedure call or argument");

// One class of XOR results: results from `low` on get a marker drawn from
// [markerBase, markerBase + span) and the data code result - dataOffset.
struct ScrambleClass {
    int low;
    int markerBase;
    int span;
    int dataOffset;
};

// Rows must stay in rising order of low, because classOf takes the last row whose low the code
// reaches.
constexpr ScrambleClass Classes[] = {
    {0, 33, 10, -33},
    {33, 63, 60, 0},
    {128, 43, 10, 95},
    {192, 53, 10, 159},
};

// Code 200 reaches 192, so its marker is 53 to 62 and its data is 200 - 159 = 41; code 5 gets a
// marker of 33 to 42 and data 38.
const ScrambleClass& classOf(int code) {
    const ScrambleClass* found = &Classes[0];
    for (const ScrambleClass& c : Classes) {
        if (code >= c.low)
            found = &c;
    }
    return *found;
}

// What a marker's range adds back to its data code.
int offsetOfMarker(int marker) {
    if (marker >= 33 && marker <= 42)
        return -33;
    if (marker >= 43 && marker <= 52)
        return 95;
    if (marker >= 53 && marker <= 62)
        return 159;
    return 0;
}

} // namespace

QString strEncryptXOR(base::ErrorReporter& reporter, const QString& key, const QString& plain) {
    // An empty key with empty text is not an error: the loop does not run and the result is empty.
    if (key.isEmpty() && !plain.isEmpty()) {
        reporter.subShowErrorBox(QStringLiteral("strEncryptXOR"),
                                 base::ErrorNumber::InvalidArgument, InvalidArgument);
        return QString();
    }
    const QByteArray keyCodes = key.toLatin1();
    const QByteArray plainCodes = plain.toLatin1();
    QString scrambled;
    // Two output characters per input character.
    scrambled.reserve(plainCodes.size() * 2);
    for (qsizetype i = 0; i < plainCodes.size(); ++i) {
        // Characters are taken as Latin-1 codes, so each XOR result lies in 0 to 255.
        const int code = quint8(plainCodes[i]) ^ quint8(keyCodes[i % keyCodes.size()]);
        const ScrambleClass& c = classOf(code);
        const int marker = c.markerBase + int(QRandomGenerator::global()->bounded(c.span));
        scrambled += QChar(marker);
        scrambled += QChar(code - c.dataOffset);
    }
    return scrambled;
}

std::optional<QString> unscramble(const QString& key, const QString& scrambled) {
    const QByteArray keyCodes = key.toLatin1();
    QString plain;
    // Steps by pairs, so a lone trailing character is ignored.
    for (qsizetype i = 0; i + 1 < scrambled.size(); i += 2) {
        const int code = scrambled[i + 1].unicode() + offsetOfMarker(scrambled[i].unicode());
        // A code outside 0 to 255 is refused, since the XOR of two Latin-1 codes never gives one.
        if (keyCodes.isEmpty() || code < 0 || code > 255)
            return std::nullopt;
        // Pair index i / 2 picks the key character, the same position used when scrambling.
        plain += QChar(code ^ quint8(keyCodes[(i / 2) % keyCodes.size()]));
    }
    return plain;
}

QString strDecryptXOR(base::ErrorReporter& reporter, const QString& key, const QString& scrambled) {
    std::optional<QString> plain = unscramble(key, scrambled);
    if (!plain) {
        reporter.subShowErrorBox(QStringLiteral("strDecryptXOR"),
                                 base::ErrorNumber::InvalidArgument, InvalidArgument);
        return QString();
    }
    return *plain;
}

} // namespace kl::settings
