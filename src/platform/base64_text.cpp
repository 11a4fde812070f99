/*
 * Encodes bytes as Base64 straight onto the end of an existing buffer. A table built at compile
 * time maps each 12-bit value to its two characters, so each full three-byte group costs two
 * look-ups, and one or two leftover bytes are padded with '='.
 */
#include "platform/base64_text.h"

#include <array>
#include <cstring>

namespace kl::platform {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 12 bits as their two characters: three bytes take two look-ups.
constexpr std::array<std::array<char, 2>, 4096> CharacterPairs = [] {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (unsigned bits = 0; bits < 4096; ++bits)
        pairs[bits] = {Alphabet[bits >> 6], Alphabet[bits & 63]};
    return pairs;
}();

} // namespace

void appendBase64(QByteArray& out, QByteArrayView bytes) {
    const auto* from = reinterpret_cast<const quint8*>(bytes.data());
    // `whole` is the length covered by full groups, and out grows by four characters for each
    // started group: 5 bytes give whole = 3 and (5 + 2) / 3 * 4 = 8 characters.
    const qsizetype whole = bytes.size() / 3 * 3;
    const qsizetype at = out.size();
    out.resize(at + (bytes.size() + 2) / 3 * 4);
    char* to = out.data() + at;
    for (qsizetype i = 0; i < whole; i += 3, to += 4) {
        // The 24 bits split into a high and a low 12-bit half, and each half is one table entry of
        // two characters.
        const quint32 group = quint32(from[i]) << 16 | quint32(from[i + 1]) << 8 | from[i + 2];
        std::memcpy(to, CharacterPairs[group >> 12].data(), 2);
        std::memcpy(to + 2, CharacterPairs[group & 4095].data(), 2);
    }
    const qsizetype left = bytes.size() - whole;
    if (left == 0)
        return;
    // With one leftover byte only two characters carry bits and two '=' follow; with two leftover
    // bytes, three characters and one '='.
    const quint32 group =
        quint32(from[whole]) << 16 | (left == 2 ? quint32(from[whole + 1]) << 8 : 0);
    to[0] = Alphabet[group >> 18];
    to[1] = Alphabet[group >> 12 & 63];
    to[2] = left == 2 ? Alphabet[group >> 6 & 63] : '=';
    to[3] = '=';
}

} // namespace kl::platform
