#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>

#include "export/clocking_line.h"

namespace kl::exporting {

// The clocks' own form of a time, "hh:mm:ss" in digits, told at once: nearly every clocking's.
inline bool isDigitTime(QByteArrayView time) {
    const auto isDigit = [](char c) {
        return c >= '0' && c <= '9';
    };
    return time.size() == 8 && time[2] == ':' && time[5] == ':' && isDigit(time[0]) &&
           isDigit(time[1]) && isDigit(time[3]) && isDigit(time[4]) && isDigit(time[6]) &&
           isDigit(time[7]);
}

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

// What a time text means. A clock may write one- or two-digit parts, leave the seconds out, use
// a 12-hour time with AM or PM, put blanks around it or a fraction after the seconds; each is
// read for the time it means, and every layout that writes a time reads it so.
enum class TimeReading : quint8 {
    // A time of day.
    Read,
    // 24:00 or 24:00:00, the end of the day: the next day's 00:00:00.
    EndOfDay,
    // No time at all.
    Empty,
    // A blank between the parts or inside one.
    BlankInside,
    // Second 60 of a minute 59: a leap second, which no payroll can hold.
    LeapSecond,
    // Numbers past what a day has (25 o'clock, minute 60, 13 PM).
    PastTheDay,
    // Any other text.
    Unreadable,
};

// Reads `text` as a time of day: "H:M" or "H:M:S", each part one or two digits, the seconds
// perhaps with a fraction (dropped: the clocking happened in that second), perhaps followed by
// AM or PM, blanks around it. `time` holds the time read for Read, 00:00:00 for EndOfDay.
TimeReading readTimeText(QByteArrayView text, ClockingTime& time);

// A clocking's date and time as fields 4 and 5 mean them, the end of a day read as the next
// day's 00:00:00.
struct ClockingMoment {
    ClockingDate date;
    ClockingTime time;
};

// Reads the line's date and time into `moment`; the reason it cannot, for the reject file,
// or empty when it can.
QLatin1StringView readClockingMoment(const ClockingLine& line, ClockingMoment& moment);

// Reasons in the reject file for a date or a time no layout can read.
inline constexpr QLatin1StringView NoTime("no time");
inline constexpr QLatin1StringView BlankInsideTime("a blank inside the time");
inline constexpr QLatin1StringView LeapSecondTime("a leap second (second 60), which payroll "
                                                  "cannot hold");
inline constexpr QLatin1StringView TimeNotHoursAndMinutes("time is not hours and minutes");

} // namespace kl::exporting
