#pragma once

#include <QByteArrayView>

#include <QDate>

namespace kl::exporting {

// A clocking's date, as year, month and day numbers.
struct ClockingDate {
    bool valid = false;
    int year = 0;
    int month = 0;
    int day = 0;
};

// Field 4 read as a date: the clocks' day-first "d/m/yyyy" at once, any other form the program
// reads as a date ("2024-3-5") by the general reader; not valid for text that is no date, such
// as 31/02/2024.
ClockingDate readDateText(QByteArrayView text);

// A time of day as hour, minute and second numbers.
struct ClockingTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// What a time text means. A clock may write one- or two-digit parts (or leading zeros), leave the
// seconds out, use a 12-hour time with AM or PM, put blanks around the time or its parts, a
// fraction after the seconds or a bare dot; each is read for the time it means, and every
// layout reads a time so.
enum class TimeReading : quint8 {
    // A time of day.
    Read,
    // 24:00 or 24:00:00, the end of the day: the next day's 00:00:00.
    EndOfDay,
    // No time at all.
    Empty,
    // A blank between the digits of a part.
    BlankInside,
    // Second 60 of a minute 59: a leap second, which no payroll can hold.
    LeapSecond,
    // Numbers past what a day has (25 o'clock, minute 60, 13 PM, 00 PM).
    PastTheDay,
    // Any other text.
    Unreadable,
};

// A time text as read: what it means and the form it came in, small enough for every line to
// keep.
struct TimeText {
    TimeReading reading = TimeReading::Empty;
    // The time read for Read; 00:00:00 for EndOfDay.
    quint8 hour = 0;
    quint8 minute = 0;
    quint8 second = 0;
    // Written "H:M", without the seconds.
    bool twoParts = false;
    // Written with AM or PM.
    bool halfOfDay = false;

    ClockingTime time() const { return {hour, minute, second}; }
    // Written as a 24-hour "H:M:S" that reads as a time of day, so a payroll reading the text
    // itself finds the time it means.
    bool isPlainTimeOfDay() const {
        return reading == TimeReading::Read && !twoParts && !halfOfDay;
    }
};

// Reads `text` as a time of day: "H:M" or "H:M:S", each part of digits with blanks around it,
// the seconds perhaps with a fraction (dropped: the clocking happened in that second) or a bare
// dot, perhaps followed by AM or PM.
TimeText readTimeText(QByteArrayView text);

// A clocking date with the year-number rule applied: before 2005 the year gets ten added,
// day and month kept. False when that makes an impossible date (29 February 2004 would be
// 29 February 2014): such a clocking is refused rather than written with a date no payroll
// program can read.
inline bool applyYearNumberRule(const ClockingDate& date, ClockingDate& result) {
    result = date;
    if (date.year < 2005) {
        result.year += 10;
        result.valid = QDate::isValid(result.year, result.month, result.day);
    }
    return result.valid;
}

} // namespace kl::exporting
