#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace kl::base {

// Conversions from the texts of settings files, boxes and clock replies to values. None of
// them shows, logs or reports anything: a text that does not convert gives the documented
// fall-back value and a cleared valid flag, and callers decide by the flag.
//
// A numeric text is one that reads completely as a number once the blanks at both ends are
// removed: an optional sign, digits with an optional "." and fraction (".5" and "5." too),
// and an optional exponent. Whole-number results round halves to the even number.

// True when `text` is numeric in the sense above.
bool blnIsNumericText(const QString& text);

// `text` without the blanks (spaces only) at both ends; tabs and line ends are part of the text.
QString trimBlanks(const QString& text);

// True when `text` is empty or holds only blanks (spaces; a tab or a line end is text).
bool blnIsBlankText(const QString& text);

// A day-first date or date and time ("11/12/2026", "11/12/2026 14:05:09",
// "11-Dec-26 2:05 PM", "2026-12-11"); two-digit years 30 to 99 are 1930 to 1999, 00 to 29
// are 2000 to 2029. Anything else gives 1 January 1980, 00:00, with `valid` false.
QDateTime funcStrToDate(QString text, bool& valid);

// The program's general date and time text, which funcStrToDate reads back:
// "dd/MM/yyyy HH:mm:ss".
QString strGeneralDateTime(const QDateTime& at);

// Appends `value` (not negative) as its last `width` digits, zeros in front. By hand, for the
// stamps a download writes on every line: a general formatter costs more than the line's write.
void appendDigits(QString& text, int value, int width);

// `time` as "HH:mm:ss", laid out with appendDigits.
QString strTimeOfDay(const QTime& time);

// True for "TRUE", "T", "Yes", "Y" and "1" in any letter case, compared without trimming;
// "True" and "False" as the settings writer stores them, "1" and "0" as the first-run file
// does, both read correctly.
bool blnStrToBool(const QString& text);

// The check-box value (0 cleared, 1 ticked, 2 greyed) that shows `value`: 1 for true, else 0.
// The window layer sets the box from it.
int subBoolToCheckBox(bool value);

// Reads a check-box value given as text: "1" sets `value` true, any other number sets it
// false (so a greyed box reads false), and a text that is not a number leaves it unchanged.
void subCheckBoxToBool(const QString& checkValue, bool& value);

// A time of day ("8", "8:", ":30", "08:30", and with `dotAllowed` "8.30", whose digits after
// the dot are minutes) into minutes since midnight. Hours must be below 24 with `is24Hour`,
// below 48 without; minutes 0 to 59; an empty part counts as 0. `minutes` is set only when
// `valid` comes back true.
void subTimeValidate(const QString& text, bool is24Hour, bool dotAllowed, bool& valid,
                     qint32& minutes);

// A numeric text rounded to a whole number that fits 32 bits; else -1 with `valid` false.
qint32 lngStrToLong(QString text, bool& valid);

// A numeric text rounded to a whole number from -32768 to 32767; nothing when the text is not
// numeric or the number is out of that range (blnIsNumericText tells the two apart).
std::optional<qint16> wholeNumber16(const QString& text);

// True when the trimmed text splits at "." into exactly four numeric, non-empty parts. The
// parts are not range-checked: 300.1.1.1 passes.
bool blnValidIPAddress(QString text);

// A numeric text as a double; else -1.0 with `valid` false.
double funcStrToDouble(QString text, bool& valid);

// One hexadecimal digit ("0"-"9", "a"-"f", "A"-"F") into `value`; any other text, or more
// than one character, leaves `value` unchanged.
void funcHexDigitValue(const QString& text, quint8& value);

// True when `text` is one or more of the digits "0"-"9" and nothing else: no sign, blank or
// other script's digit.
bool isAsciiDigits(QStringView text);

// True when every character of `text` is a hexadecimal digit; an empty text is.
bool isHexDigits(QStringView text);

} // namespace kl::base
