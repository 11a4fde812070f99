#pragma once

#include <QString>

#include "devices/zk/zk_records.h"

namespace kl::devices::zk {

// An enrolment number the export can take: 1 to 24 letters or digits. Anything else (a
// comma, a control character, nothing at all) would break or forge a clocking line.
bool isExportableEnrolmentNumber(const QString& enrolmentNumber);

// A clock's date as "dd/MM/yyyy" and time as "HH:mm:ss", as lines and messages show them.
QString clockDateText(qint32 day, qint32 month, qint32 year);
QString clockTimeText(qint32 hour, qint32 minute, qint32 second);

// One attendance record as a clocking line of 11 fields with its CR LF: the ClockAddress
// `clockAddress`, "I" for state 0, "O" for state 1, else nothing, the enrolment number,
// "dd/MM/yyyy", "HH:mm:ss", an empty field, the work code when above 0, four empty fields.
QString zkTransactionLine(const QString& clockAddress, const AttendanceRecord& record);

} // namespace kl::devices::zk
