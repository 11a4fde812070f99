#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVarLengthArray>

namespace kl::exporting {

// One clocking of a clocking text, as Latin-1 bytes without its line end, split at ",".
// Fields are numbered from 1 as payroll people number them: 1 clock reference, 2 direction,
// 3 card, 4 date, 5 time, 6 to 11 job fields, 12 notes.
class ClockingLine {
public:
    explicit ClockingLine(QByteArrayView text);

    QByteArrayView text() const { return m_text; }
    qsizetype fieldCount() const { return m_fields.size(); }
    // Field `number` (from 1); empty when the line has fewer fields.
    QByteArrayView field(qsizetype number) const;

    // The line for a log line: Latin-1, with every control character shown as "[hh]" so a
    // line end inside a clocking cannot forge log lines.
    QString forLog() const;

private:
    QByteArrayView m_text;
    QVarLengthArray<QByteArrayView, 16> m_fields;
};

// Calls `visit` for every line of `text` that is not blank (empty or only blanks). Lines are
// separated by CR LF only: a lone CR or LF stays inside its line, where the character check
// refuses it, so a line end smuggled into a card or a note cannot start a clocking of its own.
void forEachClockingLine(QByteArrayView text, const std::function<void(QByteArrayView)>& visit);

// True when `text` holds a character that would break a comma-separated line or the line
// structure of a file: a double quote or a control character (C0, DEL, C1).
bool hasUnsafeCharacter(QByteArrayView text);

// As hasUnsafeCharacter, and also a comma: for values that replace a whole field.
bool isUnsafeFieldValue(QByteArrayView text);

// True when the text reads completely as a number, as the program reads numbers everywhere.
bool isNumeric(QByteArrayView text);

// Field 4 read as a date: the clocks' day-first "d/m/yyyy" or any other form the program
// reads as a date. False for text that is no date, such as 31/02/2024.
bool readClockingDate(QByteArrayView text, QDate& date);

// A clocking date with the year-number rule applied: before 2005 the year gets ten added,
// day and month kept. False when that makes an impossible date (29 February 2004 would be
// 29 February 2014): such a clocking is refused rather than written with a date no payroll
// program can read.
struct YearRuleDate {
    int year = 0;
    int month = 0;
    int day = 0;
};
bool applyYearNumberRule(const QDate& date, YearRuleDate& result);

// Appends field 4 with the calendar rule: before 2005 the date moves on ten calendar years
// (29 February becomes 28 February) and is written "dd/mm/yyyy"; later dates stay as they
// came. `date` is the field read as a date.
void appendCalendarYearRule(QByteArray& out, QByteArrayView field, const QDate& date);

// VB's Mid: `length` characters from position `start` (from 1), fewer at the end of the text.
QByteArrayView midText(QByteArrayView text, qsizetype start, qsizetype length);
// VB's Right: the last `count` characters, or the whole text when it is shorter.
QByteArrayView rightText(QByteArrayView text, qsizetype count);

// Appends `value` in decimal with at least `width` digits, zero-padded.
void appendPadded(QByteArray& out, int value, int width);

} // namespace kl::exporting
