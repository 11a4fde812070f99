#pragma once

#include <array>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "model/data_records.h"

namespace kl::settings {

// The job entries a cloud clocking can carry.
constexpr int TransactionJobCostingSlots = 11;
// The fields after the time in a clocking line; entries 1 to 6 carry the department and the
// five costing levels, 7 to 11 are never used.
constexpr int TransactionExtraFields = 11;

// One clocking in memory, for the code that looks inside clockings instead of passing their
// lines on: the database worker's readers and writers, the cloud downloads, the cloud upload
// queue and the R7-series download. Each filler sets the fields it knows; the rest keep the
// values of a fresh record.
struct TransactionRecord {
    QString TimeStampId;        // the cloud's or an R7-series clock's id of the clocking
    QString EmployeeGUID;       // the cloud's employee identifier
    QString EmployeeCardNumber; // the card number as the cloud's employee part gives it
    qint32 Id = 0;              // numeric id of a version-1 cloud clocking
    QString ClockId;            // the clock that took the clocking
    QString SerialNumber;       // the clock identifier passed on to the cloud
    QString Direction;
    QString CardId;
    QString DateText; // the date in the filler's own form
    QString TimeText; // the time in the filler's own form
    qint32 CardNumber = 0;
    QDateTime DateTime; // date, hour and minute; seconds dropped
    QDate DateOnly;
    qint32 MinutesOfDay = 0;
    // ExtraField[1] to [11]; entry 0 is unused, so the numbers match the line's job fields.
    std::array<QString, TransactionExtraFields + 1> ExtraField;
    qint32 JobCostingCount = 0;
    std::array<JobRecord, TransactionJobCostingSlots> JobCosting;
    QString LastModifiedUTC;
    QString GPSLocation; // "-1 -1" from the cloud is stored as empty text
    QString Notes;       // commas removed, each CR LF pair one blank
    QString RawLine;     // the queued line exactly as read from the upload work file
    bool IsProcessed = false;
};

} // namespace kl::settings
