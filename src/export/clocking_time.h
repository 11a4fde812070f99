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

// readDateText for every text but a clocks' own date in the first 28 days of a month.
ClockingDate readAnyDateText(QByteArrayView text);

// Field 4 read as a date: the clocks' day-first "d/m/yyyy" at once, any other form the program
// reads as a date ("2024-3-5") by the general reader; not valid for text that is no date, such
// as 31/02/2024.
inline ClockingDate readDateText(QByteArrayView text) {
    // Nearly every clocking's date has the clocks' own form, "dd/mm/yyyy", read here at once;
    // every month of every year but 0 has its first 28 days.
    const auto digit = [&text](qsizetype at) {
        return uint(text[at]) - '0';
    };
    if (text.size() == 10 && text[2] == '/' && text[5] == '/' && digit(0) <= 9 && digit(1) <= 9 &&
        digit(3) <= 9 && digit(4) <= 9 && digit(6) <= 9 && digit(7) <= 9 && digit(8) <= 9 &&
        digit(9) <= 9) {
        const int day = int(digit(0) * 10 + digit(1));
        const int month = int(digit(3) * 10 + digit(4));
        const int year = int(digit(6) * 1000 + digit(7) * 100 + digit(8) * 10 + digit(9));
        if (year != 0 && month >= 1 && month <= 12 && day >= 1 && day <= 28)
            return {true, year, month, day};
    }
    return readAnyDateText(text);
}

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

// readTimeText for every form but the clocks' own.
TimeText readAnyTimeText(QByteArrayView text);

// Reads `text` as a time of day: "H:M" or "H:M:S", each part of digits with blanks around it,
// the seconds perhaps with a fraction (dropped: the clocking happened in that second) or a bare
// dot, perhaps followed by AM or PM.
inline TimeText readTimeText(QByteArrayView text) {
    // Nearly every clocking's time has the clocks' own form, a time of day "hh:mm:ss" in digits,
    // read here at once.
    const auto digit = [&text](qsizetype at) {
        return uint(text[at]) - '0';
    };
    if (text.size() == 8 && text[2] == ':' && text[5] == ':' && digit(0) <= 2 && digit(1) <= 9 &&
        digit(3) <= 5 && digit(4) <= 9 && digit(6) <= 5 && digit(7) <= 9) {
        const uint hour = digit(0) * 10 + digit(1);
        if (hour <= 23)
            return {TimeReading::Read, quint8(hour), quint8(digit(3) * 10 + digit(4)),
                    quint8(digit(6) * 10 + digit(7))};
    }
    return readAnyTimeText(text);
}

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
