#pragma once

#include <QString>

namespace kl::model {
struct ClockRecord;
}

namespace kl::legacy::link {

// What the reply time-out needs to know of the clock whose connection is open.
struct TimeoutClockFacts {
    qint16 TimeoutSeconds = 0;
    // The connection letter: "S" serial, "N" network address, "D" host name, "M", "G" modems.
    QString ConnectionType;
    QString ClockName;
};

// The link's view of the settings store's clock table. A clock is named by its index; an
// index outside the table is a failure the caller reports.
class LinkClockTable {
public:
    virtual ~LinkClockTable() = default;

    // The clock's record as the table holds it now; none outside the table. A settings load
    // rebuilds the table: the record is good until the next wait lets events run.
    virtual model::ClockRecord* clockAt(qint32 clockIndex) const = 0;
    virtual bool timeoutFacts(qint32 clockIndex, TimeoutClockFacts& facts) const = 0;
    // A good reply proves the clock alive: the watchdog counts its silence from now. A
    // `refusal` (a NACK) is not taken for an answer: the command's outcome notes it as what it
    // is, so a clock that refuses every command is named as refusing and not passed as alive.
    virtual bool noteVerifiedReply(qint32 clockIndex, bool refusal) = 0;
    // The names of a clock in the command-line result lines: its four-digit site and clock
    // number joined by "." and its connection text, such as "IP:127.0.0.1". Empty after a
    // reported failure.
    virtual QString getClockNetworkID(qint32 clockIndex) const = 0;
    virtual QString getClockNetworkInfo(qint32 clockIndex) const = 0;
};

} // namespace kl::legacy::link
