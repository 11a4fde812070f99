#include "export/clocking_line.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/value_helpers.h"
#include "platform/event_pump.h"

namespace kl::exporting {

namespace {

bool isControl(uchar c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlankLine(QByteArrayView line) {
    for (char c : line) {
        if (c != ' ')
            return false;
    }
    return true;
}

bool isUnsafeByte(uchar c) {
    return c == '"' || isControl(c);
}

// Sixteen bytes of a line looked at together: the compiler makes each comparison of a block
// one step of vector code.
using ByteBlock = uchar __attribute__((vector_size(16)));
constexpr qsizetype BlockBytes = sizeof(ByteBlock);

ByteBlock loadBlock(const char* from) {
    ByteBlock block;
    std::memcpy(&block, from, sizeof block);
    return block;
}

// The last bytes of a text shorter than a block, filled up with blanks, which are neither a
// comma nor unsafe.
ByteBlock loadShortBlock(const char* from, qsizetype length) {
    char bytes[BlockBytes];
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, from, size_t(length));
    return loadBlock(bytes);
}

// All ones in each byte of `block` that is a double quote or a control character (C0, DEL,
// C1): C0 and C1 alike are below 0x20 once the top bit is dropped.
ByteBlock unsafeBytes(ByteBlock block) {
    return ByteBlock((block & 0x7F) < 0x20) | ByteBlock(block == 0x7F) | ByteBlock(block == '"');
}

bool anyByteSet(ByteBlock block) {
    quint64 halves[2];
    std::memcpy(halves, &block, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// A bit for each byte of `set`, a comparison's result: bit n set when byte n is all ones.
quint32 bitsOf(ByteBlock set) {
#if defined(__SSE2__)
    __m128i bytes;
    std::memcpy(&bytes, &set, sizeof bytes);
    return quint32(_mm_movemask_epi8(bytes));
#else
    quint32 bits = 0;
    for (int at = 0; at < BlockBytes; ++at)
        bits |= quint32(set[at] & 1) << at;
    return bits;
#endif
}

// One pass over a line's bytes, a block at a time: where each field after the first starts
// (one past each comma), and whether a byte is a double quote or a control character.
class LineScan {
public:
    // Writes the field starts to `starts`, `room` of them at most; none without them.
    explicit LineScan(qint32* starts = nullptr, qsizetype room = 0)
        : m_starts(starts), m_room(room) {}

    // Scans `text`; the commas it holds, marked or not.
    qsizetype scan(QByteArrayView text) {
        const char* const bytes = text.data();
        const qsizetype length = text.size();
        qsizetype at = 0;
        for (; at + BlockBytes <= length; at += BlockBytes)
            take(loadBlock(bytes + at), at, 0);
        if (at == length)
            return m_commas;
        // The last block ends with the line, over bytes seen already when the line is long
        // enough: their commas are marked once.
        if (length >= BlockBytes)
            take(loadBlock(bytes + length - BlockBytes), length - BlockBytes,
                 at - (length - BlockBytes));
        else
            take(loadShortBlock(bytes, length), 0, 0);
        return m_commas;
    }
    bool foundUnsafe() const { return anyByteSet(m_unsafe); }

private:
    // Takes the block that starts at `start` of the line, its commas from byte `firstNew` on.
    void take(ByteBlock block, qsizetype start, qsizetype firstNew) {
        m_unsafe |= unsafeBytes(block);
        for (quint32 commas = bitsOf(ByteBlock(block == ',')) >> firstNew << firstNew; commas != 0;
             commas &= commas - 1)
            mark(start + std::countr_zero(commas) + 1);
    }
    void mark(qsizetype fieldStart) {
        if (m_commas < m_room)
            m_starts[m_commas] = qint32(fieldStart);
        ++m_commas;
    }

    qint32* m_starts;
    qsizetype m_room;
    qsizetype m_commas = 0;
    ByteBlock m_unsafe = {};
};

// Writes a byte for each unit of `units` to `out`: the unit's own value when it is at most 0xFF,
// some other byte when it is not. True when a unit was above 0xFF.
bool narrowToBytes(const char16_t* units, qsizetype length, char* out) {
#if defined(__SSE2__)
    if (length >= 16) {
        // Sixteen units a step, packed with saturation, the last step ending with the text over
        // units narrowed already.
        __m128i allUnits = _mm_setzero_si128();
        const auto step = [&](qsizetype at) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
            const __m128i second =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + 8));
            allUnits = _mm_or_si128(allUnits, _mm_or_si128(first, second));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(first, second));
        };
        for (qsizetype at = 0; at + 16 < length; at += 16)
            step(at);
        step(length - 16);
        const __m128i highBytes = _mm_and_si128(allUnits, _mm_set1_epi16(short(0xFF00)));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(highBytes, _mm_setzero_si128())) != 0xFFFF;
    }
#endif
    char16_t allUnits = 0;
    for (qsizetype i = 0; i < length; ++i) {
        out[i] = char(units[i]);
        allUnits |= units[i];
    }
    return allUnits > 0xFF;
}

// Where the line at `start` ends: at the next CR that a LF follows (a lone CR stays inside the
// line), or at the end of the text.
const char* lineEndAfter(const char* start, const char* end) {
    const char* lineEnd = start;
    for (;;) {
        lineEnd = static_cast<const char*>(std::memchr(lineEnd, '\r', size_t(end - lineEnd)));
        if (!lineEnd)
            return end;
        if (lineEnd + 1 < end && lineEnd[1] == '\n')
            return lineEnd;
        ++lineEnd;
    }
}

// Reads the non-blank lines that start in [start, pieceEnd) of a text that ends at `end` into
// `lines`, offering `turns` (when given) a turn of the events at each line.
void readLines(const char* start, const char* pieceEnd, const char* end,
               std::vector<ClockingLine>& lines, platform::EventTurns* turns) {
    while (start < pieceEnd) {
        if (turns)
            turns->offer();
        const char* const lineEnd = lineEndAfter(start, end);
        const QByteArrayView line(start, lineEnd - start);
        if (!isBlankLine(line))
            lines.emplace_back(line);
        if (lineEnd == end)
            break;
        start = lineEnd + 2;
    }
}

} // namespace

ClockingLine::ClockingLine(QByteArrayView text) : m_text(text) {
    // A backlog of a hundred thousand clockings goes through here once per call: the line's
    // bytes are read once for its commas and its unsafe characters together, the commas
    // marked in the array's own room and marked again only for a line with more fields than
    // it holds.
    const auto* bytes = reinterpret_cast<const uchar*>(text.data());
    const qsizetype length = text.size();
    m_fieldStarts.resize(m_fieldStarts.capacity());
    const qsizetype room = m_fieldStarts.size() - 2;
    LineScan scan(m_fieldStarts.data() + 1, room);
    const qsizetype commas = scan.scan(text);
    m_fieldStarts.resize(commas + 2);
    if (commas > room)
        LineScan(m_fieldStarts.data() + 1, commas).scan(text);
    m_fieldStarts[0] = 0;
    m_fieldStarts[commas + 1] = qint32(length + 1);
    // Rare: only a line with such a character is walked again to find its fields.
    if (scan.foundUnsafe()) {
        qsizetype number = 1;
        for (qsizetype i = 0; i < length; ++i) {
            if (bytes[i] == ',')
                ++number;
            else if (isUnsafeByte(bytes[i]))
                m_unsafeFields |= fieldBit(number);
        }
    }
    m_date = readDateText(this->field(4));
    m_time = readTimeText(this->field(5));
}

QString ClockingLine::forLog() const {
    QString shown;
    shown.reserve(m_text.size());
    for (char c : m_text) {
        const auto byte = static_cast<uchar>(c);
        if (isControl(byte))
            shown += QStringLiteral("[%1]").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        else
            shown += QChar(byte);
    }
    return shown;
}

ClockingText::ClockingText(const QString& text) {
    m_bytes.resize(text.size());
    putInCodePage(text, m_bytes.data());
    readText(m_bytes.count('\n') + 1);
}

ClockingText::ClockingText(const QList<QStringView>& lines) {
    qsizetype size = 0;
    for (const QStringView line : lines)
        size += line.size() + 2;
    // Sized once and written in place: a download's block has thousands of lines.
    m_bytes.resize(size);
    char* out = m_bytes.data();
    for (const QStringView line : lines) {
        putInCodePage(line, out);
        out += line.size();
        *out++ = '\r';
        *out++ = '\n';
    }
    readText(lines.size());
}

ClockingText::ClockingText(QByteArray latin1) : m_bytes(std::move(latin1)) {
    readText(m_bytes.count('\n') + 1);
}

void ClockingText::putInCodePage(QStringView text, char* out) {
    // Only a text with a unit outside the code page is looked at again.
    if (narrowToBytes(text.utf16(), text.size(), out))
        substituteUncarried(text, out);
}

void ClockingText::substituteUncarried(QStringView text, char* out) {
    const qsizetype at = out - m_bytes.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit > 0xFF) {
            m_uncarried.push_back({at + i, unit});
            out[i] = FieldSubstitute;
        }
    }
}

void ClockingText::readText(qsizetype lines) {
    const char* const begin = m_bytes.constData();
    const char* const end = begin + m_bytes.size();
    m_lines.reserve(std::size_t(lines));
    // A big download's text takes longer to read than the window may wait.
    platform::EventTurns turns;
    readLines(begin, end, end, m_lines, &turns);
    // Rare: the lines that held a character the code page lacks learn which fields held it.
    auto line = m_lines.begin();
    for (const Uncarried& character : m_uncarried) {
        const char* const place = begin + character.at;
        while (line != m_lines.end() && line->m_text.data() + line->m_text.size() <= place)
            ++line;
        if (line == m_lines.end() || place < line->m_text.data())
            continue;
        const QByteArrayView before = line->m_text.first(place - line->m_text.data());
        line->m_uncarriedFields |= fieldBit(before.count(',') + 1);
    }
}

QString ClockingText::forLog(std::size_t index) const {
    const ClockingLine& line = m_lines[index];
    if (line.m_uncarriedFields == 0)
        return line.forLog();
    // The line as it came: its bytes with the units the code page lacks put back.
    const qsizetype start = line.m_text.data() - m_bytes.constData();
    QString text = QString::fromLatin1(line.m_text);
    const auto first = std::lower_bound(
        m_uncarried.begin(), m_uncarried.end(), start,
        [](const Uncarried& character, qsizetype at) { return character.at < at; });
    for (auto character = first;
         character != m_uncarried.end() && character->at < start + text.size(); ++character)
        text[character->at - start] = QChar(character->unit);
    return lineForLog(text);
}

QString lineForLog(QStringView line) {
    QString shown;
    shown.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t unit = line[i].unicode();
        if (unit > 0xFF) {
            char32_t code = unit;
            if (QChar::isHighSurrogate(unit) && i + 1 < line.size() && line[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(unit, line[++i].unicode());
            shown += QStringLiteral("[U+%1]").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
        } else if (isControl(uchar(unit))) {
            shown += QStringLiteral("[%1]").arg(uint(unit), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            shown += QChar(unit);
        }
    }
    return shown;
}

QString fieldText(QString value) {
    for (QChar& c : value) {
        if (c == u',' || c == u'\r' || c == u'\n')
            c = QChar(FieldSubstitute);
    }
    return value;
}

bool hasUnsafeCharacter(QByteArrayView text) {
    LineScan scan;
    scan.scan(text);
    return scan.foundUnsafe();
}

bool isUnsafeFieldValue(QByteArrayView text) {
    return text.contains(',') || hasUnsafeCharacter(text);
}

bool readWholeNumber(QByteArrayView text, qint64& value) {
    if (readDigitsOnly(text, value))
        return true;
    bool valid = false;
    const double number = base::funcStrToDouble(QString::fromLatin1(text), valid);
    valid = valid && std::fabs(number) < 9.0e15;
    value = valid ? static_cast<qint64>(std::nearbyint(number)) : 0;
    return valid;
}

bool isNumeric(QByteArrayView text) {
    // Digits with at most one decimal point, the clocks' own numbers (0001.0002), are read
    // here; every other form goes to the program's general number reader.
    int digits = 0;
    int points = 0;
    for (char c : text) {
        if (isDigit(c))
            ++digits;
        else if (c == '.')
            ++points;
        else
            return base::blnIsNumericText(QString::fromLatin1(text));
    }
    return (digits > 0 && points <= 1) || base::blnIsNumericText(QString::fromLatin1(text));
}

} // namespace kl::exporting
