#pragma once

#include <vector>

#include <QHash>
#include <QString>

namespace kl::state {
struct AppContext;
}
namespace kl::model {
struct EmployeeRecord;
}

namespace kl::exporting {

// The mapping file in the data folder: card, payroll ID, RITEQ site value per line.
inline const QString EmployeeMappingFileName = QStringLiteral("employee_mapping.txt");

// Finds employees of an employee table by card without regard to case: the first employee in
// table order with that card, as every card lookup of the RITEQ exports does.
class EmployeeCardIndex {
public:
    // Indexes `employees`, which must outlive the index and keep its size.
    void build(const std::vector<model::EmployeeRecord>& employees);
    // The first employee whose card equals `card` without regard to case; null when none.
    const model::EmployeeRecord* findFirst(const QString& card) const;
    // Its position in the table; -1 when none.
    qsizetype firstIndexOf(const QString& card) const;

private:
    const std::vector<model::EmployeeRecord>* m_employees = nullptr;
    QHash<QString, qsizetype> m_firstByFoldedCard;
};

// Reads employee_mapping.txt of the data folder into the loaded employee table: every
// employee's PayrollId and SiteClockMask are cleared first; then each line of exactly three
// fields (and at least 4 characters) gives its payroll ID and site value to the first
// employee with that card, a later line for the same card overwriting an earlier one. Values
// are kept as they stand. The file moves hours between payroll IDs, so it is read only as the
// user's own (platform::readLatin1Lines): never through a link, and never another user's.
// False, with `failure` naming the file and saying why, when it does not exist or was refused
// or cannot be read.
bool blnGetRiteqEmployeeMappingDetails(state::AppContext& app, QString& failure);

} // namespace kl::exporting
