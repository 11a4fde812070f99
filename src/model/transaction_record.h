#pragma once

#include <array>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "model/data_records.h"

namespace kl::model {

// Job fields a clocking carries after its time: the department and five costing levels are
// entries 1 to 6; the array is indexed from 1 as the fields are numbered, entry 0 unused.
constexpr int ExtraFieldCount = 11;
constexpr int JobCostingSlots = 11;

// One clocking in memory. Each filler (the external database readers, the cloud downloads,
// the upload queue, the R7-series download) sets the fields it knows; the others keep the
// values of a fresh record.
struct TransactionRecord {
    QString TimeStampId;
    QString EmployeeGUID;
    QString EmployeeCardNumber;
    qint32 Id = 0;
    QString ClockId;      // the clock that took the clocking, field 1 of its line
    QString SerialNumber; // the clock identifier passed on to the cloud
    QString Direction;
    QString CardId;   // the card as text, as the clock gave it
    QString DateText; // its form depends on the filler
    QString TimeText;
    qint32 CardNumber = 0;
    QDateTime DateTime; // the date at the clocking's hour and minute, seconds dropped
    QDate DateOnly;
    qint32 MinutesOfDay = 0;
    std::array<QString, ExtraFieldCount + 1> ExtraField;
    qint32 JobCostingCount = 0;
    std::array<JobRecord, JobCostingSlots> JobCosting;
    QString LastModifiedUTC;
    QString GPSLocation;
    QString Notes;
    QString RawLine; // the queued line exactly as read
    bool IsProcessed = false;
};

} // namespace kl::model
