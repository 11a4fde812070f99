#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include "export/clocking_time.h"

namespace kl::exporting {

// A set of field numbers: bit n-1 stands for field n; fields from 32 on share the last bit.
using FieldSet = quint32;

constexpr FieldSet fieldBit(qsizetype number) {
    return FieldSet(1) << (std::min<qsizetype>(number, 32) - 1);
}

constexpr FieldSet fieldSet(std::initializer_list<qsizetype> numbers) {
    FieldSet set = 0;
    for (qsizetype number : numbers)
        set |= fieldBit(number);
    return set;
}

// Fields 1 to `last`.
constexpr FieldSet firstFields(qsizetype last) {
    return last >= 32 ? ~FieldSet(0) : fieldBit(last + 1) - 1;
}

constexpr FieldSet AllFields = ~FieldSet(0);

// One clocking of a clocking text, as Latin-1 bytes without its line end, split at "," and
// read once: every destination of a writer call lays out the same parsed line. Fields are
// numbered from 1 as payroll people number them: 1 clock reference, 2 direction, 3 card,
// 4 date, 5 time, 6 to 11 job fields, 12 notes.
class ClockingLine {
public:
    explicit ClockingLine(QByteArrayView text);

    QByteArrayView text() const { return m_text; }
    qsizetype fieldCount() const { return m_fieldStarts.size() - 1; }
    // Field `number` (from 1); empty when the line has fewer fields.
    QByteArrayView field(qsizetype number) const {
        if (number < 1 || number > fieldCount())
            return {};
        const qint32 start = m_fieldStarts[number - 1];
        return m_text.sliced(start, m_fieldStarts[number] - 1 - start);
    }
    // The line from its start to the end of field `last` (at most the whole line).
    QByteArrayView fieldsThrough(qsizetype last) const {
        const qsizetype through = std::clamp<qsizetype>(last, 1, fieldCount());
        return m_text.first(m_fieldStarts[through] - 1);
    }
    // Field 4 read as a date (readDateText).
    const ClockingDate& date() const { return m_date; }
    // Field 5 read as a time (readTimeText).
    const TimeText& time() const { return m_time; }
    // One of `fields` holds a double quote or a control character (C0, DEL, C1), which would
    // break a comma-separated line or the line structure of a file that writes the field.
    bool hasUnsafeCharacterIn(FieldSet fields) const { return (m_unsafeFields & fields) != 0; }
    // One of `fields` held a character the export's code page lacks (the line shows
    // FieldSubstitute in its place): a file that writes the field would alter the value.
    bool hasUncarriedCharacterIn(FieldSet fields) const {
        return (m_uncarriedFields & fields) != 0;
    }

    // The line for a log line: Latin-1, with every control character shown as "[hh]" so a
    // line end inside a clocking cannot forge log lines.
    QString forLog() const;

private:
    friend class ClockingText;

    QByteArrayView m_text;
    // Where each field starts, and one past the end of the line as the last entry.
    QVarLengthArray<qint32, 14> m_fieldStarts;
    ClockingDate m_date;
    TimeText m_time;
    FieldSet m_unsafeFields = 0;
    FieldSet m_uncarriedFields = 0;
};

// The non-blank lines of a clocking text (blank: empty or only blanks), read once. Lines are
// separated by CR LF only: a lone CR or LF stays inside its field, where the character check
// refuses it in every file that writes that field, so a line end smuggled into a card or a
// note cannot start a clocking of its own.
//
// The export's code page is Latin-1. A text given as Unicode is put into it here, once for
// every destination: a character it lacks is written as FieldSubstitute, so every file that
// writes that field refuses the line and keeps it in its reject file, where the character is
// shown as it came ("[U+20AC]"); no value reaches a payroll file altered.
class ClockingText {
public:
    explicit ClockingText(const QString& text);
    // The lines given, each followed by CR LF.
    explicit ClockingText(const QList<QStringView>& lines);
    // The same text as Latin-1 bytes.
    explicit ClockingText(QByteArray latin1);

    const std::vector<ClockingLine>& lines() const { return m_lines; }
    // Line `index` for a log or the reject file, as lineForLog shows it, with the characters
    // the code page lacks as they came.
    QString forLog(std::size_t index) const;
    // The text was empty (not merely blank).
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // The bytes of the whole text, for sizing output.
    qsizetype byteCount() const { return m_bytes.size(); }
    // The whole text in the code page, blank lines and line ends included.
    QByteArrayView bytes() const { return m_bytes; }

private:
    // A UTF-16 unit the code page lacks, and where its FieldSubstitute stands in the bytes.
    struct Uncarried {
        qsizetype at = 0;
        char16_t unit = 0;
    };
    // Writes `text` in the code page to `out`, a place in m_bytes with room for it.
    void putInCodePage(QStringView text, char* out);
    // Rare: writes FieldSubstitute over the units of `text` the code page lacks, at `out`, and
    // keeps them.
    Q_DECL_COLD_FUNCTION void substituteUncarried(QStringView text, char* out);
    // Reads the lines of the text, about `lines` of them.
    void readText(qsizetype lines);

    QByteArray m_bytes;
    std::vector<ClockingLine> m_lines;
    std::vector<Uncarried> m_uncarried;
};

// `line` for a log or the reject file: control characters as "[hh]" and characters outside
// Latin-1 as "[U+hhhh]", so neither a line end nor a character the file cannot hold alters it.
QString lineForLog(QStringView line);

// Stands in for a comma or a line break inside a device's value in a clocking line: the line
// keeps its fields and lines, and the control character makes every destination that writes
// the field refuse the line and keep it in its reject file, so such a value is never written
// altered or turned into a clocking of another shape.
constexpr char FieldSubstitute = 0x1A;

// `value` with every comma, CR and LF replaced by FieldSubstitute: a device's value as a field
// of a clocking line.
QString fieldText(QString value);

// True when `text` holds a double quote or a control character.
bool hasUnsafeCharacter(QByteArrayView text);

// As hasUnsafeCharacter, and also a comma: for values that replace a whole field.
bool isUnsafeFieldValue(QByteArrayView text);

// A text of 1 to 18 digits and nothing else, as its value; false for any other text.
inline bool readDigitsOnly(QByteArrayView text, qint64& value) {
    value = 0;
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// A numeric text as a whole number (halves to even), as the program reads numbers; false
// when it is no number or too large.
bool readWholeNumber(QByteArrayView text, qint64& value);

// The first `c` in `text` at or after `from`; -1 when there is none. Fields are short, so a
// plain loop beats a library search.
inline qsizetype findByte(QByteArrayView text, char c, qsizetype from = 0) {
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

// True when the text reads completely as a number, as the program reads numbers everywhere.
bool isNumeric(QByteArrayView text);

// VB's Right: the last `count` characters, or the whole text when it is shorter.
inline QByteArrayView rightText(QByteArrayView text, qsizetype count) {
    return text.size() <= count ? text : text.sliced(text.size() - count);
}

} // namespace kl::exporting
