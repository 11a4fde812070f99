#pragma once

#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include "model/transaction_record.h"

namespace kl::external_db {

// A line of the work file that holds no clocking the worker can store, and why.
struct RefusedLine {
    QString line;
    QString reason;
};

// What a read of the work file gave: the clockings in file order, and the lines refused.
struct ClockingRead {
    std::vector<model::TransactionRecord> clockings;
    std::vector<RefusedLine> refused;
};

// Reads the work file at `path` (Latin-1, CR LF or LF): blank lines are skipped, every other
// line is split with blnParseRow and taken when it has 10 or 11 fields that hold a clocking;
// the rest are refused with their reason. A missing file reads as empty. False, with
// `failure`, when the file exists but cannot be read (another program holds it): nothing may
// then be taken as read.
bool subReadTempovantClockings(const QString& path, ClockingRead& read, QString& failure);

// One clocking of the Oracle interface's bulk table.
struct ExtDbBulkRecord {
    qint32 RowIndex = 0;
    QString ClockText;
    QString CardNumber; // at least five characters, left-padded with "0"
    QDate ClockingDate;
    QTime ClockingTime; // whole minutes
};

// The Oracle interface's read: the work file's rows (split with blnParseRow) are saved to
// `savedRowsPath`, which the sort reads. A missing or empty work file saves nothing and gives
// true. False with `failure` when the work file cannot be read or the rows cannot be saved.
bool subReadClockings(const QString& workFilePath, const QString& savedRowsPath, QString& failure);

// The work file's lines that hold a row, in the order of the rows' RowIndex: the lines that
// are not blank. A missing file has none. False with `failure` when it cannot be read.
bool readClockingLines(const QString& workFilePath, QStringList& lines, QString& failure);

// Puts the saved rows in time order, the earliest first; rows with the same date and time
// keep their file order. Each row's clock is its field 1, its card field 3, its date field 4
// (day/month/year) and its time field 5; a row whose date cannot be read goes last. False with
// `failure` when the saved rows cannot be read.
bool funcSortClockings(const QString& savedRowsPath, std::vector<ExtDbBulkRecord>& bulk,
                       QString& failure);

} // namespace kl::external_db
