#include "export/clocking_line.h"

#include "app/value_helpers.h"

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

// Reads 1 to `maxDigits` digits from `pos`; false when there are none or too many.
bool readDigits(QByteArrayView text, qsizetype& pos, int maxDigits, int& value) {
    const qsizetype start = pos;
    value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    const qsizetype digits = pos - start;
    return digits > 0 && digits <= maxDigits;
}

enum class DayFirstForm { Matched, NotThisForm };

// The common form "d/m/yyyy", read without the general date reader's cost. Reports whether
// the text had this form at all, so other forms can still go to the general reader.
DayFirstForm readDayFirstDate(QByteArrayView text, QDate& date, bool& valid) {
    qsizetype pos = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    if (!readDigits(text, pos, 2, day) || pos >= text.size() || text[pos++] != '/')
        return DayFirstForm::NotThisForm;
    if (!readDigits(text, pos, 2, month) || pos >= text.size() || text[pos++] != '/')
        return DayFirstForm::NotThisForm;
    const qsizetype yearStart = pos;
    if (!readDigits(text, pos, 4, year) || pos - yearStart != 4 || pos != text.size())
        return DayFirstForm::NotThisForm;
    valid = QDate::isValid(year, month, day);
    if (valid)
        date = QDate(year, month, day);
    return DayFirstForm::Matched;
}

} // namespace

ClockingLine::ClockingLine(QByteArrayView text) : m_text(text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == ',') {
            m_fields.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    m_fields.append(text.sliced(start));
}

QByteArrayView ClockingLine::field(qsizetype number) const {
    if (number < 1 || number > m_fields.size())
        return {};
    return m_fields[number - 1];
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

void forEachClockingLine(QByteArrayView text, const std::function<void(QByteArrayView)>& visit) {
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QByteArrayView("\r\n"), start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start);
        if (!isBlankLine(line))
            visit(line);
        start = end + 2;
    }
}

bool hasUnsafeCharacter(QByteArrayView text) {
    for (char c : text) {
        if (c == '"' || isControl(static_cast<uchar>(c)))
            return true;
    }
    return false;
}

bool isUnsafeFieldValue(QByteArrayView text) {
    return text.contains(',') || hasUnsafeCharacter(text);
}

bool isNumeric(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    bool allDigits = true;
    for (char c : text)
        allDigits = allDigits && isDigit(c);
    return allDigits || app::blnIsNumericText(QString::fromLatin1(text));
}

bool readClockingDate(QByteArrayView text, QDate& date) {
    bool valid = false;
    if (readDayFirstDate(text, date, valid) == DayFirstForm::Matched)
        return valid;
    const QDateTime read = app::funcStrToDate(QString::fromLatin1(text), valid);
    if (valid)
        date = read.date();
    return valid;
}

bool applyYearNumberRule(const QDate& date, YearRuleDate& result) {
    result.year = date.year() < 2005 ? date.year() + 10 : date.year();
    result.month = date.month();
    result.day = date.day();
    return QDate::isValid(result.year, result.month, result.day);
}

void appendCalendarYearRule(QByteArray& out, QByteArrayView field, const QDate& date) {
    if (date.year() >= 2005) {
        out += field;
        return;
    }
    const QDate moved = date.addYears(10);
    appendPadded(out, moved.day(), 2);
    out += '/';
    appendPadded(out, moved.month(), 2);
    out += '/';
    appendPadded(out, moved.year(), 4);
}

QByteArrayView midText(QByteArrayView text, qsizetype start, qsizetype length) {
    const qsizetype from = start - 1;
    if (from >= text.size())
        return {};
    return text.sliced(from, std::min(length, text.size() - from));
}

QByteArrayView rightText(QByteArrayView text, qsizetype count) {
    return text.size() <= count ? text : text.sliced(text.size() - count);
}

void appendPadded(QByteArray& out, int value, int width) {
    char digits[12];
    int count = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : value;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        out += '-';
    for (int pad = count; pad < width; ++pad)
        out += '0';
    while (count > 0)
        out += digits[--count];
}

} // namespace kl::exporting
