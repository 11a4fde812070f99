#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "model/clock_record.h"
#include "model/employee_record.h"

namespace kl::state {
struct AppContext;
}

namespace kl::employees {

// The users window's sort choices, in list order; the value is the entry's item data.
enum class UserSort { EmployeeName = 0, CardNumber = 1 };
enum class ClockSort { ClockName = 0, SiteClock = 1, Address = 2 };

// A user's entry: "<name> (<card>)" or "<card> (<name>)". With biometrics on, the kinds of
// archived templates follow as " [<kinds> Archived]", or "[NO IMAGES ARCHIVED]" directly
// when the user has none.
QString userEntryText(const model::EmployeeRecord& user, UserSort sort, bool biometricsEnabled);

// Where the clock is reached, by its connection letter (any case): the IP address for "N"
// and "G", the host name for "D", "Comm<port>" for "S", the phone number for "M".
QString clockAddressText(const model::ClockRecord& clock);

// A clock's entry: "<name> (<address>)", "<site>.<clock> (<name>)" or "<address> (<name>)".
QString clockEntryText(const model::ClockRecord& clock, ClockSort sort);

// The number a user's card stands for in the template commands: only a card number of 1 to
// 10 digits that fits the clocks' 32-bit user number; nullopt for any other card.
std::optional<qint32> templateUserIdOf(const QString& cardId);

// The user's files among `names`: those beginning "<card>_" (any case), so card 12 never
// takes 112_0.tem. Empty for a card that is not a card number.
QStringList userTemplateFiles(const QStringList& names, const QString& cardId);

// Some checked row of the employee table.
bool anyUserChecked(const std::vector<model::EmployeeRecord>& users);
// Some checked clock the runs would visit: disabled clocks are neither listed nor visited.
bool anyEnabledClockChecked(const std::vector<model::ClockRecord>& clocks);
// All and None for clocks: marks every enabled clock; a disabled clock stays unchecked.
void checkEnabledClocks(std::vector<model::ClockRecord>& clocks, bool checked);

// The users window's list of users: reloads the employee table. With export slot 0 in the
// "KRONOS" format the payroll list is converted first into the program folder's Employee.txt
// and the list is read from that same file, the one the employee uploads send; otherwise it
// is read from the data folder's. No file outside the program folder is written. Every row
// comes back unchecked, with its template counts.
void loadUserTable(state::AppContext& app);

} // namespace kl::employees
