#pragma once

#include <vector>

#include <QString>

#include "model/data_records.h"
#include "model/employee_record.h"

namespace kl::command_run {
struct FamilyServices;
}
namespace kl::model {
struct ClockRecord;
}

namespace kl::device_common {

// One relay event for an R7-series clock, from a line of Relay.txt.
struct RelayEventRecord {
    QString EventId;   // "1", "2" ... among the clock's accepted events
    QString TimeLocal; // "HH:MM:00"
    bool Sun = false;
    bool Mon = false;
    bool Tue = false;
    bool Wed = false;
    bool Thu = false;
    bool Fri = false;
    bool Sat = false;
    QString EventType;           // "M" sends the activation period, "L" the active flag
    qint32 ActivationPeriod = 0; // "M" events
    bool Active = false;         // "L" events
};

// The key a numeric card or job number stands for: blanks around it dropped, leading zeros
// and a fraction's trailing zeros dropped ("007" is "7", "2.50" is "2.5", "0.0" is "0"),
// every other digit kept, however long. Worked on the text, never through a floating-point
// number, so a 20-digit card keeps its last digits. Empty, when `text` is not plain digits
// with at most one decimal point: a sign, an exponent ("1e3") or any other character makes
// it no key.
QString numericKey(const QString& text);

// The clock's employee list from Employee.txt (after the conversion export slot 0 calls for):
// the clock's lines and those for every clock ("****.****"), in file order, the first line of
// a card winning. CardId is the card's numeric key; FirstName is the name's first word,
// LastName the other words, Message the third field, all trimmed; Name joins the two names.
// Lines without a name field or a numeric card are skipped. False, with an empty list, when
// the file does not load or the clock's address cannot be formed (reported).
bool blnBuildClockEmployees(const command_run::FamilyServices& services,
                            const model::ClockRecord& clock,
                            std::vector<model::EmployeeRecord>& employees);

// The clock's job list from JOBCOSTING.TXT (any letter case) in the data folder, in the same
// way: JobNumber the job number's numeric key, Name the trimmed second field, ActivityLevel 1,
// TriggerNext true.
bool blnBuildClockJobs(const command_run::FamilyServices& services, const model::ClockRecord& clock,
                       std::vector<model::JobRecord>& jobs);

// The clock's relay events from Relay.txt (any letter case) in the data folder: lines of five
// fields, a time of four digits (hours to 24, minutes to 59), a day mask of seven digits
// (Sunday first, "1" for on), "1", the type "M" or "L" (any case) and a numeric value: for
// "M" the activation period, the value rounded half to even; for "L" active when that is not
// 0. Any other line is skipped and takes no number.
bool blnBuildClockRelayEvents(const command_run::FamilyServices& services,
                              const model::ClockRecord& clock,
                              std::vector<RelayEventRecord>& events);

} // namespace kl::device_common
