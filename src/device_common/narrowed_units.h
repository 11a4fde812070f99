#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QStringView>

namespace kl::device_common {

namespace narrowing {

// A unit at a time. A line feed and a carriage return are below 0x0E.
inline bool oneByOne(const char16_t* units, qsizetype size, char* out) {
    bool special = false;
    for (qsizetype at = 0; at < size; ++at) {
        const char16_t unit = units[at];
        out[at] = char(unit);
        special |= char16_t(unit - 0x0E) >= 0x80 - 0x0E || unit == u'\\';
    }
    return !special;
}

#if defined(__SSE2__)
// Sixteen units a step, the last step overlapping the one before it rather than finishing unit
// by unit; `size` is 16 or more.
inline bool bySixteens(const char16_t* units, qsizetype size, char* out) {
    __m128i special = _mm_setzero_si128();
    const auto step = [&](qsizetype at) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + 8));
        // Narrowed with saturation: a unit beyond ASCII becomes a byte of 0x80 or more, or 0.
        const __m128i bytes = _mm_packus_epi16(first, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
        // Signed, a byte of 0x80 or more is below 0x0E too.
        special = _mm_or_si128(special, _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x0E)),
                                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    };
    for (qsizetype at = 0; at + 16 < size; at += 16)
        step(at);
    step(size - 16);
    return _mm_movemask_epi8(special) == 0;
}
#endif

} // namespace narrowing

// Writes the units of `text` to `out`, which has room for text.size() bytes, each narrowed to
// a byte (only an ASCII unit keeps its value), and says whether they are plain: every unit ASCII
// from 0x0E on and no backslash, so the bytes are the text as a pending line writes it, with
// nothing to escape. Identities are short and nearly always plain: sixteen units a step where
// the processor has the vectors for it.
inline bool narrowUnits(QStringView text, char* out) {
#if defined(__SSE2__)
    if (text.size() >= 16)
        return narrowing::bySixteens(text.utf16(), text.size(), out);
#endif
    return narrowing::oneByOne(text.utf16(), text.size(), out);
}

} // namespace kl::device_common
