#pragma once

#include <emmintrin.h>

#include <QStringView>

namespace kl::device_common {

// What narrowing a text's units to bytes found in it.
struct NarrowedUnits {
    // Every unit is ASCII: the bytes are the text's UTF-8.
    bool ascii = true;
    // Every unit is ASCII from 0x0E on and no backslash: a pending line takes the bytes as they
    // are, with nothing to escape (a line feed and a carriage return are below 0x0E).
    bool plain = true;
};

// Writes the units of `text` to `out`, which has room for text.size() bytes, each narrowed to
// a byte (only an ASCII unit keeps its value), and says what they held. Identities are short and
// nearly always ASCII: sixteen units a step, the last step overlapping the one before it rather
// than finishing unit by unit.
inline NarrowedUnits narrowUnits(QStringView text, char* out) {
    const qsizetype size = text.size();
    const char16_t* const units = text.utf16();
    if (size < 16) {
        char16_t all = 0;
        bool special = false;
        for (qsizetype at = 0; at < size; ++at) {
            const char16_t unit = units[at];
            out[at] = char(unit);
            all |= unit;
            special |= char16_t(unit - 0x0E) >= 0x80 - 0x0E || unit == u'\\';
        }
        return {all < 0x80, !special};
    }
    const __m128i zero = _mm_setzero_si128();
    __m128i all = zero;
    __m128i special = zero;
    const auto step = [&](qsizetype at) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + 8));
        // Narrowed with saturation: a unit beyond ASCII becomes a byte of 0x80 or more, or 0.
        const __m128i bytes = _mm_packus_epi16(first, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
        all = _mm_or_si128(all, _mm_or_si128(first, second));
        // Signed, a byte of 0x80 or more is below 0x0E too.
        special = _mm_or_si128(special, _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x0E)),
                                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    };
    for (qsizetype at = 0; at + 16 < size; at += 16)
        step(at);
    step(size - 16);
    const __m128i beyondAscii = _mm_and_si128(all, _mm_set1_epi16(qint16(0xFF80)));
    return {_mm_movemask_epi8(_mm_cmpeq_epi16(beyondAscii, zero)) == 0xFFFF,
            _mm_movemask_epi8(special) == 0};
}

} // namespace kl::device_common
