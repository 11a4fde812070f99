#pragma once

#include <array>
#include <vector>

#include <QDate>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QTime>

#include "model/transaction_record.h"

namespace kl::external_db {

// Splits `row` at `separator` (empty: ",") into `fields`, a field that starts with `quote`
// (empty: the double quote) running to a closing quote before a separator or the row's end.
// Trailing blanks of each field are removed, leading ones kept; a doubled quote inside a
// quoted field stays doubled. `lastIndex` becomes the number of fields minus 1, or -1 for an
// empty row. `fields` always has at least lastIndex + 1 entries, those above it empty.
void blnParseRow(const QString& row, QString separator, QString quote, QStringList& fields,
                 qint32& lastIndex);

// A clocking's date, "day/month/year" with whole numbers (a two-digit year is 1930 to 2029);
// false for anything else and for a day the calendar does not have (31/02).
bool readClockingDate(const QString& text, QDate& date);
// A clocking's time, "hour:minute" or "hour:minute:second" of one day; false otherwise.
bool readClockingTime(const QString& text, QTime& time);

// Why a clocking line was not taken; None when it was.
enum class ClockingRefusal {
    None,
    CardNotANumber, // the card is not a whole number of 32 bits
    DateNotValid,   // not day/month/year, or no such day (31/02)
    TimeNotValid,   // not hour:minute[:second] of a day
    WrongFieldCount,
};

// The reason as written to the reject file.
QLatin1StringView refusalText(ClockingRefusal refusal);

// The eleven fields of a clocking line, field 1 at index 0.
using ClockingFields = std::array<QString, 11>;

// Checks one clocking line's fields and, when they hold a clocking, appends it to `table`
// (ClockId, SerialNumber, Direction, CardId, DateText "dd-MMM-yyyy", TimeText "HH:mm",
// CardNumber, DateTime, DateOnly, MinutesOfDay, ExtraField 1 to 6 and the raw line). A
// two-digit year is 1930 to 2029. Returns why it was refused, or None.
ClockingRefusal subInputTransactionAdd(const ClockingFields& fields, const QString& rawLine,
                                       std::vector<model::TransactionRecord>& table);

} // namespace kl::external_db
